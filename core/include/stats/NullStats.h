// The null distribution of a run's mean indices: location, spread, effect size,
// P-values and quantiles of the N randomized values.
#pragma once

#include "base/Ext.h"
#include "engine/NicheIndex.h"
#include "engine/Tally.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a null-model test says of one observed value among N randomized ones.
struct TNullTest {
    int32_t N = 0;
    double Observed = 0.0;
    TPosResCount Count;
    double Mean = 0.0;
    // The sample standard deviation (divisor N - 1); none for N < 2.
    std::optional<double> Sd;
    // (Observed - Mean) / Sd; none when Sd is none or 0 (or the quotient is
    // not a finite double).
    std::optional<double> Ses;
    // The fractions of the randomizations at or below and at or above the
    // observed value; 0 when no randomization lies there.
    double PLessOrEqual = 0.0;    // (Less + Equal) / N
    double PEqualOrHigher = 0.0;  // (Equal + Higher) / N
    // The P-values papers report: the observed matrix counts as one more
    // arrangement the null model could have drawn, so P is never 0.
    double PLower = 0.0;     // (Less + Equal + 1) / (N + 1)
    double PUpper = 0.0;     // (Equal + Higher + 1) / (N + 1)
    double PTwoSided = 0.0;  // min(1, 2 min(PLower, PUpper))
};

// The test of one observed value against the null model's whole distribution,
// computed from the placements' probabilities rather than from randomizations.
// Values that tie the observed one (the tie rule of Tally.h) count as equal
// to it, in the P-values and in the mean and spread alike.
struct TExactTest {
    double Observed = 0.0;
    double Mean = 0.0;
    double Sd = 0.0;  // the distribution's own (divisor: the whole weight)
    // (Observed - Mean) / Sd; none when Sd is 0.
    std::optional<double> Ses;
    // P(T <= observed), P(T >= observed), min(1, 2 x the smaller) and the
    // smallest two-sided P any observed value could have; none where the
    // distribution is too large to enumerate (the mean indices of many species).
    std::optional<double> PLessOrEqual;
    std::optional<double> PEqualOrHigher;
    std::optional<double> PTwoSided;
    std::optional<double> PTwoSidedMin;
};

struct TNullStats : TNullTest {
    // The randomizations below, on and above the observed value compared
    // exactly, as the summary counts them; Count is by the tie rule, as every
    // P-value and tail. Shown side by side, so that a P worked out from the
    // summary's counts is seen to be another number.
    TPosResCount CountExactly;
    // Linear interpolation between order statistics at (N - 1) p, the default
    // of R's quantile() and numpy.quantile, so that pipelines reproduce them.
    // 5 % and 95 % are the one-sided limits, 2.5 % and 97.5 % the two-sided.
    double Quantile025 = 0.0;
    double Quantile05 = 0.0;
    double Median = 0.0;
    double Quantile95 = 0.0;
    double Quantile975 = 0.0;
    // The exact test, when the host computed it (analysis/ExactTests.h).
    std::optional<TExactTest> Exact;
};

struct TRunStats {
    TNullStats Pianka;
    TNullStats Czechanowski;
    // The tie rule of the P-values and tails (Tally.h); 0 compares exactly.
    double TieTolerance = 0.0;
};

// The test of Observed from the randomizations' count, mean and sum of squared
// deviations from the mean. The tails come from Count, so they repeat the run's
// exact comparisons.
TNullTest CalcNullTest(double Observed, const TPosResCount& Count, int32_t N, TExt Mean, TExt SumSqDev);

// The statistics of one index. Simulated must not be empty.
TNullStats CalcNullStats(const std::vector<double>& Simulated, double Observed, const TPosResCount& Count);

// The randomized values of each index, in iteration order.
struct TIndexValues {
    std::vector<double> Pianka;
    std::vector<double> Czechanowski;
};
TIndexValues SplitIndexes(const std::vector<TNicheIndex>& RandIndexes);

// Both indices of a finished run; the tails count ties by the tie rule with
// TieTolerance (0: the run's exact counts).
TRunStats CalcRunStats(const TNicheIndex& ObsIndex, const TIndexValues& Values, double TieTolerance);

// Quantile p (0 <= p <= 1) of Sorted, ascending and not empty, by the rule above.
double InterpolatedQuantile(const std::vector<double>& Sorted, double P);

// (Less + Equal) / N and (Equal + Higher) / N.
double TailLessOrEqual(const TPosResCount& Count, int32_t N);
double TailEqualOrHigher(const TPosResCount& Count, int32_t N);

// P-values adjusted for testing them all at once, exactly as R's
// p.adjust(P, "holm") and p.adjust(P, "BH").
std::vector<double> HolmAdjusted(const std::vector<double>& P);
std::vector<double> BenjaminiHochbergAdjusted(const std::vector<double>& P);

// Mean and spread of values seen one at a time, for null distributions too long
// to keep: sums of the deviations from a centre inside the distribution (a
// pair's observed value), in 80-bit precision, so that nothing cancels. Parts
// with the same centre add up, in a fixed order for the same bits.
class TRunningMoments {
public:
    explicit TRunningMoments(double Center = 0.0) : Center(Center) {}
    void Add(double X)
    {
        const TExt D = X - Center;
        ++Count;
        SumDev += D;
        SumSqDev += D * D;
    }
    // Add of X[0], ..., X[Count - 1] in turn, the sums kept in registers.
    void AddEach(const double* X, size_t Count)
    {
        TExt Sum = SumDev, SumSq = SumSqDev;
        for (size_t k = 0; k < Count; ++k) {
            const TExt D = X[k] - Center;
            Sum += D;
            SumSq += D * D;
        }
        SumDev = Sum;
        SumSqDev = SumSq;
        this->Count += static_cast<int64_t>(Count);
    }
    void Add(const TRunningMoments& Part)
    {
        Count += Part.Count;
        SumDev += Part.SumDev;
        SumSqDev += Part.SumSqDev;
    }
    TExt Mean() const { return Count == 0 ? TExt(0.0) : Center + SumDev / Count; }
    // The sum of squared deviations from the mean.
    TExt SumSqDevFromMean() const { return Count == 0 ? TExt(0.0) : SumSqDev - SumDev * SumDev / Count; }

private:
    TExt Center;
    int64_t Count = 0;
    TExt SumDev = 0.0;
    TExt SumSqDev = 0.0;
};

// The text lines of both indices' statistics, numbers in the summary's form
// with DecimalSeparator.
std::vector<std::string> StatsTextLines(const TRunStats& Stats, const std::string& DecimalSeparator);

// A count / N tail as the text and the picture show it: "< 1/N" when no
// randomization lies in the tail.
std::string TailText(double P, const std::string& DecimalSeparator);
