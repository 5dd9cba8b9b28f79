// The methods paragraph of an analysis: the settings a run actually used,
// in words a paper can take, and the references of each method. quarvel-cli
// and R fill the same facts from what their runs returned, so both write the
// same text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TMethodsRecords {
    bool Given = false;
    uint64_t Read = 0;                  // records read, before any filter
    double IndependenceMinutes = -1;    // below 0: no filter
    bool FromLastRecord = false;        // counted from the last record, not the last independent one
    uint64_t DroppedDependent = 0;
    std::string SunTime;                // "", "equinoctial" or "average"
    uint64_t DroppedPolar = 0;          // no sunrise or sunset on the record's date
    std::string TimeZone;               // times stored in UTC, shown on this zone's clock
    std::string SiteTimeZone;           // the zone of the site's clock
    std::string GroupLabel;             // what the groups are ("Zone"); empty: one group or none
    uint64_t Groups = 0;                // 0: none
};

struct TMethodsNullModel {
    bool Given = false;
    uint64_t Randomizations = 0;
    std::string Model;                  // classic, uniform, rotate
    uint64_t Seed = 0;
    uint64_t Intervals = 0;             // of the records' binning; 0: a matrix was given
    uint64_t MinRecords = 0;
    uint64_t Tests = 1;                 // matrices tested (groups)
};

struct TMethodsKernel {
    bool Given = false;
    std::string Estimator;              // "" the recommended one, else dhat1, dhat4, dhat5
    bool Exact = false;
    double Adjust = 1;
    bool BandwidthGiven = false;
    uint64_t MinRecords = 10;
    uint64_t Pairs = 0;
    uint64_t Bootstrap = 0;
    bool Smooth = true;
    std::string Interval = "basic0";
    double Conf = 0.95;
    bool Logit = false;
    uint64_t Seed = 0;
};

struct TMethodsDifference {
    bool Given = false;
    uint64_t Permutations = 0;
    uint64_t MinRecords = 10;
    uint64_t Pairs = 0;
    uint64_t Seed = 0;
    bool Delta = false;
    bool Wald = false;
};

struct TMethodsActivityLevel {
    bool Given = false;
    uint64_t Species = 0;
    uint64_t Bootstrap = 0;
    std::string Resample;               // "data" (the records) or "model" (the fitted curve)
    double Conf = 0.95;
    uint64_t Seed = 0;
    uint64_t MinRecords = 0;
};

struct TMethodsFacts {
    TMethodsRecords Records;
    TMethodsNullModel NullModel;
    TMethodsKernel Kernel;
    TMethodsDifference Difference;
    TMethodsActivityLevel ActivityLevel;
    std::string Version;                // of the program that ran
};

// The paragraph, a blank line, "References" and one reference a line, in
// alphabetical order, each cited method once.
std::string MethodsText(const TMethodsFacts& Facts);
