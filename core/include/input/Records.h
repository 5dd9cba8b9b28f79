// Camera-trap records (one per detection: a species, a time of day and, for a
// network, the site or season) binned into the activity matrices a run takes.
// quarvel-cli's tables of records and R's activity_matrix() both bin here, so that the
// same records give the same matrices to the last bit.
#pragma once

#include "base/UntFuncs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a record's time is given: a part of the day, hours, radians, or a clock
// time ("HH:MM[:SS]", or in R a date-time), counted in seconds.
enum class TTimeUnit { DayFraction, Hours, Radians, Clock };

// "dayfraction", "hours", "radians" or "clock"; anything else raises EQuarvelError.
TTimeUnit TimeUnitNamed(const std::string& Name);
// The length of the day in the unit: 1, 24, 2 pi or 86400.
double TimeUnitPeriod(TTimeUnit Unit);
// The times the unit allows: "[0, 1]", "[0, 24]", "[0, 2 pi]", "00:00:00 ... 24:00:00".
std::string TimeUnitRangeText(TTimeUnit Unit);

// Seconds since midnight of "H:MM", "HH:MM", "HH:MM:SS" or "HH:MM:SS.f..."
// (minutes and seconds below 60, 24:00:00 at most); NaN for any other text.
double ClockSeconds(std::string_view Text);

// The first record whose time is not within [0, Period] (NaN included), or
// Times.size() when every one is.
size_t FirstTimeOutsideDay(const std::vector<double>& Times, double Period);
// True when every time lies within [0, 24]: parts of the day that may well be hours.
bool TimesFitHours(const std::vector<double>& Times);

// The interval of a time (a part of Period within [0, Period]):
// floor(Intervals x Time / Period), the end of the day being midnight.
size_t TimeInterval(double Time, double Period, size_t Intervals);

// The records, one element per record in each vector.
struct TRecords {
    std::vector<std::string> Species;
    std::vector<double> Times;        // in the unit, within [0, Period]
    std::vector<size_t> Groups;       // index into GroupNames; empty: one group
    std::vector<std::string> GroupNames;
};

struct TBinning {
    size_t Intervals = 24;
    double Period = 1.0;
    uint64_t MinRecords = 1;  // species with fewer records are left out
};

// Below this many records a kept species' profile is mostly chance; hosts say so.
inline constexpr uint64_t SparseRecords = 10;

struct TSpeciesRecords {
    std::string Species;
    uint64_t Records = 0;
};

// One group's matrix: one row per species with at least MinRecords records,
// in byte order of the names, each row the percent of its records in each
// interval, 100 x count / records in double arithmetic.
struct TActivityGroup {
    std::string Name;
    std::vector<std::string> Species;
    std::vector<uint64_t> Records;          // of each kept species
    TExtMatrix Percent;                     // doubles, held in the run's cells
    std::vector<TSpeciesRecords> LeftOut;   // fewer than MinRecords, in name order
    std::vector<TSpeciesRecords> Sparse;    // kept with fewer than SparseRecords
};

// One group per name of GroupNames (or one unnamed group), in that order.
std::vector<TActivityGroup> BinRecords(const TRecords& Records, const TBinning& Binning);

// The order of a table's groups: by number when every name is a number (as R
// sorts a numeric column), otherwise by bytes (as R sorts text in the C locale).
void SortGroupNames(std::vector<std::string>& Names);
