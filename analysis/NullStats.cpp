/*
 * Reduces the randomized values of each index to summary statistics and formats them as text.
 * SplitIndexes turns the list of index pairs into one vector per index, CalcRunStats hands each
 * vector to CalcNullStats with its observed value and tally, and StatsTextLines renders both
 * results. Mean, spread and quantiles come from the values themselves, the tail probabilities from
 * the tally. Nothing is kept between calls.
 */
#include "NullStats.h"

#include <algorithm>
#include <cmath>

double InterpolatedQuantile(const std::vector<double>& Sorted, double P)
{
    // H is a fractional index: five values at P = 0.025 give H = 0.1, so the result lies a tenth
    // of the way from Sorted[0] to Sorted[1]. An empty vector would make size() - 1 wrap.
    const double H = static_cast<double>(Sorted.size() - 1) * P;
    const auto Lo = static_cast<size_t>(std::floor(H));
    // At P = 1, Lo is already the last index; the clamp keeps Hi inside the vector.
    const size_t Hi = std::min(Lo + 1, Sorted.size() - 1);
    // Equal neighbours give that value exactly, whatever the fraction.
    if (Sorted[Lo] == Sorted[Hi]) return Sorted[Lo];
    return Sorted[Lo] + (H - static_cast<double>(Lo)) * (Sorted[Hi] - Sorted[Lo]);
}

double TailLessOrEqual(const TPosResCount& Count, int32_t N)
{
    // Widening the first operand makes the addition 64-bit. Ties count in both tails: 3 less, 2
    // equal and 5 higher of 10 give 0.5 here and 0.7 in the other.
    return static_cast<double>(uint64_t{Count.Less} + Count.Equal) / N;
}

double TailEqualOrHigher(const TPosResCount& Count, int32_t N)
{
    return static_cast<double>(uint64_t{Count.Equal} + Count.Higher) / N;
}

TNullStats CalcNullStats(const std::vector<double>& Simulated, double Observed, const TPosResCount& Count)
{
    if (Simulated.empty()) throw EQuarvelError("No randomizations to summarize");
    TNullStats S;
    S.N = static_cast<int32_t>(Simulated.size());
    S.Observed = Observed;

    // Two passes in 80-bit precision: the mean, then the squared deviations
    // from it, with the sum of the plain deviations as a correction for the
    // rounding of the mean. Nothing cancels, unlike sum(x^2) - n mean^2, so
    // the spread of values that agree in their first 12 digits survives.
    long double Sum = 0.0L;
    for (const double X : Simulated) Sum += X;
    const long double Mean = Sum / S.N;
    long double SumSq = 0.0L, SumDev = 0.0L;
    for (const double X : Simulated) {
        const long double D = X - Mean;
        SumSq += D * D;
        SumDev += D;
    }
    S.Mean = static_cast<double>(Mean);
    if (S.N >= 2) {
        // If Mean is off by e, SumSq is too large by N e^2 and SumDev is N e in size, so SumDev^2
        // / N removes just that excess. Rounding could still leave a tiny negative value, whose
        // root would be NaN, hence the max.
        const long double Var = (SumSq - SumDev * SumDev / S.N) / (S.N - 1);
        S.Sd = static_cast<double>(std::sqrt(std::max(Var, 0.0L)));
        if (*S.Sd > 0.0) {
            const double Ses = static_cast<double>((Observed - Mean) / *S.Sd);
            // A very small Sd can push the quotient past the range of a double; Ses then stays
            // empty although Sd is set.
            if (std::isfinite(Ses)) S.Ses = Ses;
        }
    }

    // The divisor is the number of values, so Count must tally the same randomizations as
    // Simulated.
    S.PLessOrEqual = TailLessOrEqual(Count, S.N);
    S.PEqualOrHigher = TailEqualOrHigher(Count, S.N);

    std::vector<double> Sorted = Simulated;
    std::sort(Sorted.begin(), Sorted.end());
    S.Quantile025 = InterpolatedQuantile(Sorted, 0.025);
    S.Quantile975 = InterpolatedQuantile(Sorted, 0.975);
    return S;
}

TIndexValues SplitIndexes(const std::vector<TNicheIndex>& RandIndexes)
{
    TIndexValues Values;
    Values.Pianka.reserve(RandIndexes.size());
    Values.Czechanowski.reserve(RandIndexes.size());
    for (const TNicheIndex& Index : RandIndexes) {
        Values.Pianka.push_back(Index.Pianka);
        Values.Czechanowski.push_back(Index.Czechanowski);
    }
    return Values;
}

TRunStats CalcRunStats(const TNicheIndex& ObsIndex, const TIndexValues& Values, const TResCount& ResCount)
{
    return {CalcNullStats(Values.Pianka, ObsIndex.Pianka, ResCount.Pianka),
            CalcNullStats(Values.Czechanowski, ObsIndex.Czechanowski, ResCount.Czechanowski)};
}

std::vector<std::string> StatsTextLines(const TRunStats& Stats, const std::string& DecimalSeparator)
{
    const auto Number = [&](double Value) { return FormatGeneral(Value, DecimalSeparator); };
    std::vector<std::string> Lines;
    for (const auto& [Name, S] : {std::pair{"Pianka", &Stats.Pianka}, {"Czechanowski", &Stats.Czechanowski}}) {
        const std::string Label = std::string(Name) + ": ";
        std::string Sd = S->Sd ? Number(*S->Sd) : "none (fewer than 2 randomizations)";
        // The missing Sd is tested before Sd is dereferenced; what remains last is a nonzero Sd
        // whose quotient was not finite.
        std::string Ses = S->Ses           ? Number(*S->Ses)
                          : !S->Sd         ? "none (fewer than 2 randomizations)"
                          : *S->Sd == 0.0  ? "none (the standard deviation is 0)"
                                           : "none (too large to represent)";
        Lines.push_back("");
        Lines.push_back(Label + "Mean of the randomizations: " + Number(S->Mean));
        Lines.push_back(Label + "Standard deviation of the randomizations: " + Sd);
        Lines.push_back(Label + "Standardized effect size, (observed - mean) / standard deviation: " + Ses);
        Lines.push_back(Label + "Probability of a randomization at or below the observed, (less + equal) / N: " +
                        Number(S->PLessOrEqual));
        Lines.push_back(Label + "Probability of a randomization at or above the observed, (equal + higher) / N: " +
                        Number(S->PEqualOrHigher));
        Lines.push_back(Label + "2.5 % quantile of the randomizations: " + Number(S->Quantile025));
        Lines.push_back(Label + "97.5 % quantile of the randomizations: " + Number(S->Quantile975));
        Lines.push_back(Label + "Randomizations (N): " + std::to_string(S->N));
    }
    return Lines;
}
