// quarvel-cli's options for records with dates: how dates and times are read,
// independent events per station, sun time; and what they do to the records
// between reading and binning.
#pragma once

#include "input/InputTable.h"
#include "time/RecordTimes.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct TRecordTimeSettings {
    TRecordTimeOptions Times;
    std::string DateOrder = "auto";
    double IndependenceMinutes = -1;  // below 0: every record kept
    std::string IndependenceFrom = "independent";
    std::string KeptFile;
    std::string SunTime;  // "", "equinoctial" or "average"
    double Latitude = std::numeric_limits<double>::quiet_NaN();
    double Longitude = std::numeric_limits<double>::quiet_NaN();
    std::string MethodsFile;  // --methods
};

// What PrepareRecords did, for the methods paragraph.
struct TPreparedRecords {
    uint64_t Read = 0;
    uint64_t DroppedDependent = 0;
    uint64_t DroppedPolar = 0;
};

// Adds the options to App and to Options (those that need --records).
void AddRecordTimeOptions(CLI::App& App, TRecordColumns& Columns, TRecordTimeSettings& Settings,
                          std::vector<CLI::Option*>& Options);

// After parsing: the columns and options that belong together; a CLI::ValidationError otherwise.
void CheckRecordTimeOptions(const TRecordColumns& Columns, TRecordTimeSettings& Settings);

// Independent events (with their notes and --kept-records), then sun time.
// Period: the length of the day in the records' unit.
TPreparedRecords PrepareRecords(TRecords& Records, double Period, const TRecordTimeSettings& Settings,
                    const std::function<void(const std::string&)>& Note);
