// The null distribution of a run's mean indices: location, spread, effect size,
// tail probabilities and quantiles of the N randomized values.
#pragma once

#include "UntMain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TNullStats {
    int32_t N = 0;
    double Observed = 0.0;
    double Mean = 0.0;
    // The sample standard deviation (divisor N - 1); none for N < 2.
    std::optional<double> Sd;
    // (Observed - Mean) / Sd; none when Sd is none or 0 (or the quotient is
    // not a finite double).
    std::optional<double> Ses;
    double PLessOrEqual = 0.0;   // P(randomized <= observed) = (Less + Equal) / N
    double PEqualOrHigher = 0.0;  // P(randomized >= observed) = (Equal + Higher) / N
    // Linear interpolation between order statistics at (N - 1) p, the default
    // of R's quantile() and numpy.quantile, so that pipelines reproduce them.
    double Quantile025 = 0.0;
    double Quantile975 = 0.0;
};

struct TRunStats {
    TNullStats Pianka;
    TNullStats Czechanowski;
};

// The statistics of one index. The tails come from Count, so they repeat the
// run's exact comparisons. Simulated must not be empty.
TNullStats CalcNullStats(const std::vector<double>& Simulated, double Observed, const TPosResCount& Count);

// The randomized values of each index, in iteration order.
struct TIndexValues {
    std::vector<double> Pianka;
    std::vector<double> Czechanowski;
};
TIndexValues SplitIndexes(const std::vector<TNicheIndex>& RandIndexes);

// Both indices of a finished run.
TRunStats CalcRunStats(const TNicheIndex& ObsIndex, const TIndexValues& Values, const TResCount& ResCount);

// Quantile p (0 <= p <= 1) of Sorted, ascending and not empty, by the rule above.
double InterpolatedQuantile(const std::vector<double>& Sorted, double P);

// (Less + Equal) / N and (Equal + Higher) / N.
double TailLessOrEqual(const TPosResCount& Count, int32_t N);
double TailEqualOrHigher(const TPosResCount& Count, int32_t N);

// The text lines of both indices' statistics, numbers in the summary's form
// with DecimalSeparator.
std::vector<std::string> StatsTextLines(const TRunStats& Stats, const std::string& DecimalSeparator);
