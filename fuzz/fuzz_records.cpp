// libFuzzer target: any bytes as a csv and a tsv table of records (columns s,
// t and g; the first byte picks the unit and the intervals), then the binning
// and the groups' rule on the raw texts. Each must succeed or raise
// EQuarvelError, never crash or hang; every record must land in one interval
// of one group, and the groups must come out distinct and in a strict order.
#include "input/InputTable.h"
#include "input/Records.h"

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0) return 0;
    const TTimeUnit Units[] = {TTimeUnit::DayFraction, TTimeUnit::Hours, TTimeUnit::Radians, TTimeUnit::Clock};
    const TTimeUnit Unit = Units[Data[0] % 4];
    const size_t Intervals = 1 + Data[0] / 4 % 48;
    const std::string Text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    for (const TInputFormat Format : {TInputFormat::Csv, TInputFormat::Tsv}) {
        TRecords Records;
        try {
            Records = ParseRecordsText(Text, Format, "fuzz.csv", RecordColumns("s", "t", "g"), Unit);
        } catch (const EQuarvelError&) {
            continue;
        }
        if (Records.Times.size() != Records.Species.size() ||
            (!Records.Groups.empty() && Records.Groups.size() != Records.Species.size()))
            __builtin_trap();
        if (std::set<std::string>(Records.GroupNames.begin(), Records.GroupNames.end()).size() !=
            Records.GroupNames.size())
            __builtin_trap();
        try {
            const auto Groups = BinRecords(Records, {Intervals, TimeUnitPeriod(Unit), 1});
            uint64_t Binned = 0;
            for (const TActivityGroup& Group : Groups)
                Binned += std::accumulate(Group.Records.begin(), Group.Records.end(), uint64_t{0});
            if (Binned != Records.Species.size()) __builtin_trap();
        } catch (const EQuarvelError&) {
        }
    }
    // The groups' rule on texts of any kind, the table's checks aside.
    std::vector<std::string> Texts;
    std::string Field;
    for (const char Ch : Text) {
        if (Ch == '\n') {
            Texts.push_back(Field);
            Field.clear();
        } else {
            Field += Ch;
        }
    }
    Texts.push_back(Field);
    const TGroupedRecords Grouped = GroupRecords(Texts);
    for (size_t g = 1; g < Grouped.Names.size(); ++g)
        if (Grouped.Names[g] == Grouped.Names[g - 1]) __builtin_trap();
    for (const size_t Group : Grouped.Groups)
        if (Group != SIZE_MAX && Group >= Grouped.Names.size()) __builtin_trap();
    return 0;
}
