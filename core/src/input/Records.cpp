/*
 * Turns the texts and times of records into grouped data and bins them into the percentage of
 * records per interval of a period. FirstTimeOutsideDay looks for times outside [0, period], the
 * range TimeInterval needs before BinRecords can count with it. GroupRecords gives each text of a
 * column a group index and lists the names in order, and BinRecords uses indices of that kind to
 * pick a group's counts. KeepRecords drops the same records from all the parallel columns, so that
 * index r still means one record everywhere.
 */
#include "input/Records.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// A decimal number as R's as.numeric() reads one: the whole text, nothing around it.
std::optional<double> NumberOf(std::string_view Text) { return ParseDouble(Text); }

}  // namespace

TTimeUnit TimeUnitNamed(const std::string& Name)
{
    if (Name == "dayfraction") return TTimeUnit::DayFraction;
    if (Name == "hours") return TTimeUnit::Hours;
    if (Name == "radians") return TTimeUnit::Radians;
    if (Name == "clock") return TTimeUnit::Clock;
    throw EQuarvelError("Unknown time unit \"" + Name + "\"");
}

// Clock leaves the switch for the last return: 86400 seconds, the scale in which ClockSeconds
// gives its result.
double TimeUnitPeriod(TTimeUnit Unit)
{
    switch (Unit) {
    case TTimeUnit::DayFraction:
        return 1.0;
    case TTimeUnit::Hours:
        return 24.0;
    case TTimeUnit::Radians:
        return 2 * std::numbers::pi;
    case TTimeUnit::Clock:
        break;
    }
    return 86400.0;
}

std::string TimeUnitRangeText(TTimeUnit Unit)
{
    switch (Unit) {
    case TTimeUnit::DayFraction:
        return "[0, 1]";
    case TTimeUnit::Hours:
        return "[0, 24]";
    case TTimeUnit::Radians:
        return "[0, 2 pi]";
    case TTimeUnit::Clock:
        break;
    }
    return "00:00:00 ... 24:00:00";
}

// Seconds since midnight, or NaN for a text that does not fit. "7:05" gives 3600 * 7 + 60 * 5 =
// 25500.
double ClockSeconds(std::string_view Text)
{
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    // H or HH, ":", MM, then optionally ":" SS and a fraction of a second.
    size_t HourDigits = 0;
    while (HourDigits < Text.size() && IsDigit(Text[HourDigits])) ++HourDigits;
    // This limits the digits, not the hour: "25:00" gets past here and fails at the end, as 90000
    // exceeds 86400.
    if (HourDigits < 1 || HourDigits > 2) return None;
    const std::string_view Rest = Text.substr(HourDigits);
    // A first digit up to 5 keeps minutes and seconds within 00 to 59. Digits after the pair are
    // left to the caller.
    const auto TwoDigits = [](std::string_view Part) {
        return Part.size() >= 2 && Part[0] >= '0' && Part[0] <= '5' && IsDigit(Part[1]);
    };
    if (Rest.size() < 3 || Rest[0] != ':' || !TwoDigits(Rest.substr(1))) return None;
    double Seconds = 0;
    // Rest is ":MM" at size 3. From size 4 on substr(4) is within bounds, though it may be empty,
    // which TwoDigits then refuses.
    if (Rest.size() > 3) {
        const std::string_view Second = Rest.substr(4);
        if (Rest[3] != ':' || !TwoDigits(Second)) return None;
        if (Second.size() > 2) {
            // A point needs at least one digit after it: "12:30:15.5" passes, "12:30:15." does
            // not.
            if (Second[2] != '.' || Second.size() == 3 ||
                !std::all_of(Second.begin() + 3, Second.end(), IsDigit))
                return None;
        }
        Seconds = NumberOf(Second).value_or(None);
    }
    const double Hours = NumberOf(Text.substr(0, HourDigits)).value_or(None);
    const double Minutes = NumberOf(Rest.substr(1, 2)).value_or(None);
    const double Total = 3600 * Hours + 60 * Minutes + Seconds;
    // "24:00:00" is exactly 86400 and is kept; "24:00:01" is not. A NaN total compares false and
    // is returned as NaN.
    return Total > 86400 ? None : Total;
}

// Both ends count as inside. The result is Times.size() when no time is outside, so compare it
// with the size before using it as an index.
size_t FirstTimeOutsideDay(const std::vector<double>& Times, double Period)
{
    // The negated test also catches NaN, for which both comparisons are false.
    for (size_t r = 0; r < Times.size(); ++r)
        if (!(Times[r] >= 0 && Times[r] <= Period)) return r;
    return Times.size();
}

// True for no times at all; a single NaN makes it false.
bool TimesFitHours(const std::vector<double>& Times)
{
    return std::all_of(Times.begin(), Times.end(), [](double T) { return T >= 0 && T <= 24; });
}

// Time must lie in [0, Period]: a negative or NaN quotient has no valid conversion to size_t. With
// 24 intervals and a period of 24, time 23.5 gives 23, and time 24 gives 24, which wraps to
// interval 0.
size_t TimeInterval(double Time, double Period, size_t Intervals)
{
    // In this order and in doubles, as R computes floor(intervals * part / period).
    const double Interval = std::floor(static_cast<double>(Intervals) * Time / Period);
    return Interval >= static_cast<double>(Intervals) ? 0 : static_cast<size_t>(Interval);
}

std::vector<TActivityGroup> BinRecords(const TRecords& Records, const TBinning& Binning)
{
    // Without a group column all records share one group, whose name is not set.
    const size_t GroupCount = Records.Groups.empty() ? 1 : Records.GroupNames.size();
    // Counts per group, species (by name, in byte order) and interval.
    std::vector<std::map<std::string, std::vector<uint64_t>>> Counts(GroupCount);
    for (size_t r = 0; r < Records.Species.size(); ++r) {
        const size_t Group = Records.Groups.empty() ? 0 : Records.Groups[r];
        // at() throws for a group index outside the names, SIZE_MAX included. The species' row is
        // created empty here and gets its zeros at its first record.
        std::vector<uint64_t>& Row = Counts.at(Group)[Records.Species[r]];
        if (Row.empty()) Row.assign(Binning.Intervals, 0);
        ++Row[TimeInterval(Records.Times[r], Binning.Period, Binning.Intervals)];
    }

    std::vector<TActivityGroup> Groups(GroupCount);
    for (size_t g = 0; g < GroupCount; ++g) {
        TActivityGroup& Group = Groups[g];
        if (!Records.Groups.empty()) Group.Name = Records.GroupNames[g];
        for (const auto& [Species, Row] : Counts[g]) {
            // A row exists only once a record has been counted in it, so Total is at least 1 and
            // the division below is defined.
            uint64_t Total = 0;
            for (const uint64_t Count : Row) Total += Count;
            if (Total < Binning.MinRecords) {
                Group.LeftOut.push_back({Species, Total});
                continue;
            }
            // A sparse species is listed here and still gets its percentages, unlike one left out
            // above. Species, Records and Percent grow together and share their index.
            if (Total < SparseRecords) Group.Sparse.push_back({Species, Total});
            TExtVector Percent(Binning.Intervals);
            for (size_t k = 0; k < Row.size(); ++k)
                Percent[k] = 100.0 * static_cast<double>(Row[k]) / static_cast<double>(Total);
            Group.Species.push_back(Species);
            Group.Records.push_back(Total);
            Group.Percent.push_back(std::move(Percent));
        }
    }
    return Groups;
}

// 100000 gives "1e+05", as "100000" is longer, and 0.1 + 0.2 gives "0.3". Negative zero gives "0".
// NaN has no branch here; GroupRecords skips it before calling.
std::string NumberTextAsR(double Value)
{
    if (std::isinf(Value)) return Value > 0 ? "Inf" : "-Inf";
    if (Value == 0) return "0";
    // Whatever the locale: to_chars and ParseDouble always write and read a point.
    const auto Written = [](double X, std::chars_format Format, int Precision) {
        // Room for the longest fixed form: 309 digits before the point for the largest doubles,
        // fewer than 340 after it for the smallest.
        char Text[400];
        const auto Result = std::to_chars(Text, Text + sizeof Text, X, Format, Precision);
        return std::string(Text, Result.ptr);
    };
    // 0 for a rounding out of range (as "2e+308").
    const auto Read = [](const std::string& Text) { return ParseDouble(Text).value_or(0.0); };
    // The value as 15 significant digits keep it, then the fewest digits that give that.
    const double Kept = Read(Written(Value, std::chars_format::scientific, 14));
    // Precision counts the digits after the point, hence Digits - 1. The loop ends at 15 at the
    // latest, the form Kept was read from.
    int Digits = 1;
    while (Digits < 15 && Read(Written(Value, std::chars_format::scientific, Digits - 1)) != Kept) ++Digits;
    const std::string Scientific = Written(Value, std::chars_format::scientific, Digits - 1);
    const int Exponent = std::atoi(Scientific.c_str() + Scientific.find('e') + 1);
    // Enough decimals for the same significant digits: 0.00012 has Digits 2 and Exponent -4, so 2
    // - 1 + 4 = 5. Its two forms are equally long, and a tie goes to the fixed one.
    const std::string Fixed = Written(Value, std::chars_format::fixed, std::max(0, Digits - 1 - Exponent));
    return Fixed.size() <= Scientific.size() ? Fixed : Scientific;
}

// The column is numeric only if all its texts are numbers; one that is not makes all of them plain
// names, compared unchanged. "10", "2", "10" gives the names "2", "10" and the groups 1, 0, 1.
TGroupedRecords GroupRecords(const std::vector<std::string>& Texts)
{
    // As R reads a number of a column: blanks around it, a sign, "Inf", "NaN" and "NA".
    const auto Number = [](std::string_view Text) -> std::optional<double> {
        while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
        while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
        if (Text == "NA") return std::numeric_limits<double>::quiet_NaN();
        bool Negative = false;
        if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
            Negative = Text.front() == '-';
            Text.remove_prefix(1);
        }
        // One sign has been taken already, so a second one, as in "+-5", must be refused before
        // ParseDouble sees it.
        if (Text.empty() || Text.front() == '+' || Text.front() == '-') return std::nullopt;
        const std::optional<double> Value = NumberOf(Text);
        if (!Value) return std::nullopt;
        return Negative ? -*Value : *Value;
    };
    TGroupedRecords Grouped;
    std::vector<double> Values;
    bool Numbers = !Texts.empty();
    for (const std::string& Text : Texts) {
        const std::optional<double> Value = Number(Text);
        if (!Value) {
            Numbers = false;
            break;
        }
        Values.push_back(*Value);
    }
    if (Numbers) {
        std::map<double, size_t> Index;
        for (size_t r = 0; r < Values.size(); ++r) {
            // NaN must stay out of the map, whose ordering it would break. Missing keeps the first
            // such record.
            if (std::isnan(Values[r])) {
                if (Grouped.Missing == SIZE_MAX) Grouped.Missing = r;
                continue;
            }
            Index.emplace(Values[r] == 0 ? 0.0 : Values[r], 0);
        }
        // Indices are given only after all values are in, so that they follow ascending order and
        // not first appearance.
        for (auto& [Value, Group] : Index) {
            Group = Grouped.Names.size();
            Grouped.Names.push_back(NumberTextAsR(Value));
        }
        for (const double Value : Values)
            Grouped.Groups.push_back(std::isnan(Value) ? SIZE_MAX : Index.at(Value == 0 ? 0.0 : Value));
        return Grouped;
    }
    std::map<std::string, size_t> Index;
    for (const std::string& Text : Texts) Index.emplace(Text, 0);
    for (auto& [Name, Group] : Index) {
        Group = Grouped.Names.size();
        Grouped.Names.push_back(Name);
    }
    for (const std::string& Text : Texts) Grouped.Groups.push_back(Index.at(Text));
    return Grouped;
}

// Keep needs an entry for each record. A column that is empty stays empty, so optional columns
// need no special case.
void KeepRecords(TRecords& Records, const std::vector<bool>& Keep)
{
    const auto Filter = [&Keep](auto& Values) {
        if (Values.empty()) return;
        // Kept values move forward in their order: keeping the first and third of a, b, c moves c
        // to place 1 and cuts the size to 2.
        size_t To = 0;
        for (size_t r = 0; r < Values.size(); ++r)
            if (Keep[r]) {
                if (To != r) Values[To] = std::move(Values[r]);  // never onto itself: a moved vector empties
                ++To;
            }
        Values.resize(To);
    };
    Filter(Records.Species);
    Filter(Records.Times);
    Filter(Records.Groups);
    Filter(Records.Clock);
    Filter(Records.Offsets);
    Filter(Records.Stations);
    Filter(Records.Latitudes);
    Filter(Records.Longitudes);
    Filter(Records.Lines);
    Filter(Records.Fields);
}
