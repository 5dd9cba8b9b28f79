// The activity level of a species (Rowcliffe et al. 2014): the proportion of
// the day it is active, 1 / (2 pi max f) with f the von Mises kernel density
// of its times, and its bootstrap. By default the density is fitted as the
// ecologists' activity package fits it (its bandwidth rule, its 513-point
// grid for the grid value); the level itself is the density's exact maximum.
#pragma once

#include "input/Records.h"
#include "kernel/KernelOverlap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TLevelBandwidth {
    // Each moment's concentration minimises (I_k/I_0 - rho_k)^2 on [0, 100]
    // by Brent's minimiser at tolerance eps^(1/4), as the activity package
    // finds it: never fails, caps the concentration at 100.
    Minimised,
    // The exact root on [1e-4, 345], as KernelBandwidth; may fail (NaN).
    ExactRoot
};
// "minimised", "exact"; anything else raises EQuarvelError.
TLevelBandwidth LevelBandwidthNamed(const std::string& Name);

enum class TLevelSample {
    Data,  // the records drawn again with replacement
    Model  // draws from the fitted curve: a cell of the 513-point grid by its
           // trapezoid mass, uniform within it
};
TLevelSample LevelSampleNamed(const std::string& Name);  // "data", "model"
const char* LevelSampleName(TLevelSample Sample);

enum class TLevelInterval {
    Perc,   // the replicates' quantiles (R's type 7), as the activity package
    Basic,   // 2 level - the upper and lower quantiles
    Basic0,  // the quantiles less the bias (mean of the replicates - level)
    BC       // Efron's bias-corrected percentiles
};
// "perc", "basic", "basic0", "bc"; anything else raises EQuarvelError.
TLevelInterval LevelIntervalNamed(const std::string& Name);
const char* LevelIntervalName(TLevelInterval Interval);

struct TActivityLevelOptions {
    uint64_t MinRecords = 10;  // species with fewer are left out
    TLevelBandwidth Rule = TLevelBandwidth::Minimised;
    int KMax = 3;
    // Multiplies the bandwidth (a concentration) to give the kernel's: more
    // is narrower, as the activity package's adj.
    double Adj = 1.0;
    size_t Replicates = 0;
    TLevelSample Sample = TLevelSample::Data;
    TLevelInterval Interval = TLevelInterval::Perc;
    double Conf = 0.95;
    uint64_t Seed = 1;
    unsigned Threads = 1;
};

struct TActivityLevelFit {
    double Bw = 0;         // NaN when the exact-root rule fails
    double Level = 0;      // from the density's exact maximum
    double LevelGrid = 0;  // from its maximum over the 513 points pi j / 256
    double PeakTime = 0;   // radians, where the maximum is
};

// The bandwidth by Rule from Times (radians); NaN when it cannot be estimated.
double LevelBandwidth(const std::vector<double>& Times, TLevelBandwidth Rule, int KMax = 3);

// The level of Times (radians, at least two) for the bandwidth Bw (NaN:
// estimated by Options.Rule).
TActivityLevelFit ActivityLevelOf(const std::vector<double>& Times, const TActivityLevelOptions& Options,
                                  double Bw = 0.0 / 0.0);

// Options.Replicates exact levels of resamples of Times (bandwidth estimated
// again in each), NaN where it could not be; replicate r draws from its own
// generator made from Options.Seed, Key and r alone.
std::vector<double> BootstrapActivityLevel(const std::vector<double>& Times, double Bw,
                                           const TActivityLevelOptions& Options, uint64_t Key = 0);

struct TLevelBootstrap {
    size_t N = 0;  // finite replicates
    double Mean = 0, Se = 0, Lower = 0, Upper = 0;
    bool Excludes = false;  // the interval does not hold the estimate
};
// The SE (n - 1) and interval of Level from the finite Values.
TLevelBootstrap LevelBootstrapInterval(double Level, const std::vector<double>& Values, TLevelInterval Interval,
                                        double Conf);

struct TActivityLevelRow {
    std::string Group;  // empty: one group
    std::string Species;
    size_t N = 0;
    TActivityLevelFit Fit;
    size_t BootFailed = 0;
    TLevelBootstrap Boot;  // when bootstrapped
};

struct TActivityLevelTable {
    bool Grouped = false;
    bool Bootstrapped = false;
    std::vector<TActivityLevelRow> Rows;  // by group, species in byte order
    std::vector<TLeftOutSpecies> LeftOut;
};

// Every kept species of every group of Records (times in the unit of
// Period), the species' bootstraps spread over Options.Threads threads; a
// bandwidth that cannot be estimated is an EBandwidthError.
TActivityLevelTable ActivityLevelTable(const TRecords& Records, double Period, const TActivityLevelOptions& Options);

// 64-bit key of a species of a group, for its bootstrap's streams.
uint64_t LevelKey(const std::string& Group, const std::string& Species);
