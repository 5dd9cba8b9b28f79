// What a table of dated records goes through before it is binned: the
// independent events of each species at each station, and sun time in place
// of clock time.
#pragma once

#include "input/Records.h"
#include "time/SunTime.h"

#include <cstdint>
#include <string>
#include <vector>

// A record of a species at a station within Minutes of the one before it is
// the same event. Counted from the last record kept (the reference record
// moves only when a record is kept) or from the last record of any kind.
enum class TIndependenceFrom { IndependentRecord, LastRecord };
struct TIndependence {
    double Minutes = 0;
    TIndependenceFrom From = TIndependenceFrom::IndependentRecord;
};

// Records kept and left out of a species in a group (GroupNames' index, 0 for one group).
struct TSpeciesEvents {
    size_t Group = 0;
    std::string Species;
    uint64_t Kept = 0;
    uint64_t Dropped = 0;
};

// Keeps the independent records (Records needs Clock and Stations; an
// EQuarvelError otherwise): per group, station and species in order of time,
// a record is kept when it lies at least Minutes after its reference record,
// the first always. Records at one instant are one event. Returns every
// group's species, in group and then name order.
std::vector<TSpeciesEvents> KeepIndependentRecords(TRecords& Records, const TIndependence& Independence);

// Writes the records' header and fields (Records.Header and Fields, as read),
// comma-separated, quoted where a field needs it, replacing File whole.
void WriteRecordsTable(const TRecords& Records, const std::string& File);

// Records of a species in a group whose day had no sunrise or sunset.
struct TPolarRecords {
    size_t Group = 0;
    std::string Species;
    uint64_t PolarDays = 0;
    uint64_t PolarNights = 0;
    size_t FirstLine = 0;  // of the first such record; 0 when unknown
};

// Replaces every record's time of day (a part of Period) by its sun time in the
// same unit, from its date on the site's clock (Records.Clock), the clock's
// offset from UTC (Records.Offsets) and the site: Records.Latitudes and
// Longitudes where there are some, Latitude and Longitude otherwise. Average
// takes the mean sunrise and sunset of each group. Records in polar day or
// night are left out and returned. Without offsets, an EInputError with the
// fix SiteTimeZone.
std::vector<TPolarRecords> RecordsToSunTime(TRecords& Records, TSunAnchoring Anchoring, double Period,
                                            double Latitude, double Longitude);
