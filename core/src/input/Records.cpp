#include "input/Records.h"

#include "base/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// A decimal number as R's as.numeric() reads one: the whole text, nothing around it.
std::optional<double> NumberOf(std::string_view Text)
{
    double Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size() || Text.empty()) return std::nullopt;
    return Value;
}

}  // namespace

TTimeUnit TimeUnitNamed(const std::string& Name)
{
    if (Name == "dayfraction") return TTimeUnit::DayFraction;
    if (Name == "hours") return TTimeUnit::Hours;
    if (Name == "radians") return TTimeUnit::Radians;
    if (Name == "clock") return TTimeUnit::Clock;
    throw EQuarvelError("Unknown time unit \"" + Name + "\"");
}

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

double ClockSeconds(std::string_view Text)
{
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    // H or HH, ":", MM, then optionally ":" SS and a fraction of a second.
    size_t HourDigits = 0;
    while (HourDigits < Text.size() && IsDigit(Text[HourDigits])) ++HourDigits;
    if (HourDigits < 1 || HourDigits > 2) return None;
    const std::string_view Rest = Text.substr(HourDigits);
    const auto TwoDigits = [](std::string_view Part) {
        return Part.size() >= 2 && Part[0] >= '0' && Part[0] <= '5' && IsDigit(Part[1]);
    };
    if (Rest.size() < 3 || Rest[0] != ':' || !TwoDigits(Rest.substr(1))) return None;
    double Seconds = 0;
    if (Rest.size() > 3) {
        const std::string_view Second = Rest.substr(4);
        if (Rest[3] != ':' || !TwoDigits(Second)) return None;
        if (Second.size() > 2) {
            if (Second[2] != '.' || Second.size() == 3 ||
                !std::all_of(Second.begin() + 3, Second.end(), IsDigit))
                return None;
        }
        Seconds = NumberOf(Second).value_or(None);
    }
    const double Hours = NumberOf(Text.substr(0, HourDigits)).value_or(None);
    const double Minutes = NumberOf(Rest.substr(1, 2)).value_or(None);
    const double Total = 3600 * Hours + 60 * Minutes + Seconds;
    return Total > 86400 ? None : Total;
}

size_t FirstTimeOutsideDay(const std::vector<double>& Times, double Period)
{
    for (size_t r = 0; r < Times.size(); ++r)
        if (!(Times[r] >= 0 && Times[r] <= Period)) return r;
    return Times.size();
}

bool TimesFitHours(const std::vector<double>& Times)
{
    return std::all_of(Times.begin(), Times.end(), [](double T) { return T >= 0 && T <= 24; });
}

size_t TimeInterval(double Time, double Period, size_t Intervals)
{
    // In this order and in doubles, as R computes floor(intervals * part / period).
    const double Interval = std::floor(static_cast<double>(Intervals) * Time / Period);
    return Interval >= static_cast<double>(Intervals) ? 0 : static_cast<size_t>(Interval);
}

std::vector<TActivityGroup> BinRecords(const TRecords& Records, const TBinning& Binning)
{
    const size_t GroupCount = Records.Groups.empty() ? 1 : Records.GroupNames.size();
    // Counts per group, species (by name, in byte order) and interval.
    std::vector<std::map<std::string, std::vector<uint64_t>>> Counts(GroupCount);
    for (size_t r = 0; r < Records.Species.size(); ++r) {
        const size_t Group = Records.Groups.empty() ? 0 : Records.Groups[r];
        std::vector<uint64_t>& Row = Counts.at(Group)[Records.Species[r]];
        if (Row.empty()) Row.assign(Binning.Intervals, 0);
        ++Row[TimeInterval(Records.Times[r], Binning.Period, Binning.Intervals)];
    }

    std::vector<TActivityGroup> Groups(GroupCount);
    for (size_t g = 0; g < GroupCount; ++g) {
        TActivityGroup& Group = Groups[g];
        if (!Records.Groups.empty()) Group.Name = Records.GroupNames[g];
        for (const auto& [Species, Row] : Counts[g]) {
            uint64_t Total = 0;
            for (const uint64_t Count : Row) Total += Count;
            if (Total < Binning.MinRecords) {
                Group.LeftOut.push_back({Species, Total});
                continue;
            }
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

void SortGroupNames(std::vector<std::string>& Names)
{
    const bool Numbers =
        std::all_of(Names.begin(), Names.end(), [](const std::string& Name) { return NumberOf(Name).has_value(); });
    std::sort(Names.begin(), Names.end(), [Numbers](const std::string& A, const std::string& B) {
        if (Numbers) {
            const double X = *NumberOf(A), Y = *NumberOf(B);
            if (X != Y) return X < Y;
        }
        return A < B;
    });
}

void KeepRecords(TRecords& Records, const std::vector<bool>& Keep)
{
    const auto Filter = [&Keep](auto& Values) {
        if (Values.empty()) return;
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
