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

    // Read from a table with dates (each empty when the table has none):
    std::vector<double> Clock;           // seconds since 1970-01-01 00:00 on the site's clock
    std::vector<int32_t> Offsets;        // of the site's clock east of UTC, where its zone is known
    std::vector<std::string> Stations;   // the station (camera site) of each record
    std::vector<double> Latitudes;       // degrees north and east, from columns
    std::vector<double> Longitudes;
    std::vector<size_t> Lines;           // each record's line in its file
    std::vector<std::string> Header;     // the table's fields, for writing the kept records
    std::vector<std::vector<std::string>> Fields;
};

// Keeps the records r with Keep[r], in every vector that has one per record.
void KeepRecords(TRecords& Records, const std::vector<bool>& Keep);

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

// The groups of records, from the text of each record's group, by one rule for
// every host: when every text reads as a number (R's as.numeric(): blanks
// around it allowed, "1", "1.0", "01", " 1" and "1e0" alike), the groups are
// numbers, named as R's as.character() writes a number ("1", "0.5", "1e+05",
// "-Inf") and ordered by value, as a numeric column that read.csv() made;
// otherwise they are texts, named as they are and ordered by bytes (R's text
// in the C locale). A numeric column's NA or NaN is no group: Missing is the
// first such record.
struct TGroupedRecords {
    std::vector<std::string> Names;  // in order
    std::vector<size_t> Groups;      // index into Names, one a record
    size_t Missing = SIZE_MAX;       // the record of the first NA or NaN of a numeric column
};
TGroupedRecords GroupRecords(const std::vector<std::string>& Texts);

// A number as R's as.character() writes it: 15 significant digits at most, as
// few as give the same value, in fixed notation unless the scientific one is
// shorter.
std::string NumberTextAsR(double Value);
