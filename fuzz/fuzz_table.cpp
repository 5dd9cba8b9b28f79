// libFuzzer target: any bytes as a csv and as a tsv input table, then the checks
// of a run. Each must succeed or raise EQuarvelError, never crash or hang, and
// a table read must be rectangular with a line and (if any) a name per species.
#include "input/InputTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    for (const TInputFormat Format : {TInputFormat::Csv, TInputFormat::Tsv}) {
        TInputMatrix In;
        try {
            In = ParseTableText(Text, Format, "fuzz.csv");
        } catch (const EQuarvelError&) {
            continue;
        }
        if (In.Lines.size() != In.M.size() || (!In.Names.empty() && In.Names.size() != In.M.size()))
            __builtin_trap();
        for (size_t r = 0; r < In.M.size(); ++r)
            if (In.M[r].size() != In.M[0].size() || (r > 0 && In.Lines[r] <= In.Lines[r - 1])) __builtin_trap();
        InputWarnings(In);
        RowSumsOff(In);
        try {
            DropEmptySpecies(In);
            CheckMatrix(In);
            RescaleRows(In);
        } catch (const EQuarvelError&) {
        }
    }
    return 0;
}
