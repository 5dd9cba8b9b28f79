/*
 * Turns the simulated values of a null model into statistics for an observed value, adjusts
 * P-values for multiple testing and renders a run as text. CalcRunStats tallies the vectors made
 * by SplitIndexes and passes them to CalcNullStats, which computes moments and quantiles. The test
 * itself is left to CalcNullTest, which needs only counts and moments and so also serves callers
 * that store no simulated values. The functions share no state; an optional left unset in a result
 * marks a statistic that is not available.
 */
#include "stats/NullStats.h"

#include "base/Formats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

// Sorted must be ascending and non-empty, since size() - 1 would wrap around at zero, and P must
// lie in 0 to 1. For 5 values and P = 0.025 the position H is 0.1, a tenth of the way from the
// first value to the second.
double InterpolatedQuantile(const std::vector<double>& Sorted, double P)
{
    const double H = static_cast<double>(Sorted.size() - 1) * P;
    const auto Lo = static_cast<size_t>(std::floor(H));
    const size_t Hi = std::min(Lo + 1, Sorted.size() - 1);
    // Equal neighbours give that value exactly, whatever the fraction.
    if (Sorted[Lo] == Sorted[Hi]) return Sorted[Lo];
    return Sorted[Lo] + (H - static_cast<double>(Lo)) * (Sorted[Hi] - Sorted[Lo]);
}

double TailLessOrEqual(const TPosResCount& Count, int32_t N)
{
    // Widening Less first makes the sum 64-bit, so large counts cannot wrap. Ties belong to both
    // tails: Less 3, Equal 1, Higher 6 and N = 10 give 0.4 here and 0.7 in the other.
    return static_cast<double>(uint64_t{Count.Less} + Count.Equal) / N;
}

double TailEqualOrHigher(const TPosResCount& Count, int32_t N)
{
    return static_cast<double>(uint64_t{Count.Equal} + Count.Higher) / N;
}

// SumSqDev is the sum of squared deviations from Mean, and Count must tally the same N values. Sd
// stays unset below 2 values; Ses also needs a positive Sd and a finite quotient.
TNullTest CalcNullTest(double Observed, const TPosResCount& Count, int32_t N, TExt Mean, TExt SumSqDev)
{
    TNullTest T;
    T.N = N;
    T.Observed = Observed;
    T.Count = Count;
    T.Mean = static_cast<double>(Mean);
    if (N >= 2) {
        const TExt Var = SumSqDev / (N - 1);
        // Rounding in the corrected sum can leave a tiny negative variance for nearly equal
        // values; the clamp makes it 0 instead of a NaN root.
        T.Sd = static_cast<double>(ExtSqrt(std::max(Var, TExt(0.0))));
        if (*T.Sd > 0.0) {
            const double Ses = static_cast<double>((Observed - Mean) / *T.Sd);
            // A very small Sd can push the quotient past the range of a double; StatsTextLines
            // then reports it as too large.
            if (std::isfinite(Ses)) T.Ses = Ses;
        }
    }
    T.PLessOrEqual = TailLessOrEqual(Count, N);
    T.PEqualOrHigher = TailEqualOrHigher(Count, N);
    const double NPlus1 = static_cast<double>(N) + 1;
    // The added 1 counts the observed value among the N + 1 outcomes, so P cannot be 0: Less 4,
    // Equal 0 and N = 999 give 5 / 1000 = 0.005.
    T.PLower = static_cast<double>(uint64_t{Count.Less} + Count.Equal + 1) / NPlus1;
    T.PUpper = static_cast<double>(uint64_t{Count.Equal} + Count.Higher + 1) / NPlus1;
    // Ties can lift both tails above one half, hence the cap: Less 2, Equal 6, Higher 2 give 9 /
    // 11 on each side, which doubles to about 1.64 and becomes 1.
    T.PTwoSided = std::min(1.0, 2 * std::min(T.PLower, T.PUpper));
    return T;
}

TNullStats CalcNullStats(const std::vector<double>& Simulated, double Observed, const TPosResCount& Count)
{
    // An empty vector would make the mean divide by zero and InterpolatedQuantile index out of
    // range.
    if (Simulated.empty()) throw EQuarvelError("No randomizations to summarize");
    const auto N = static_cast<int32_t>(Simulated.size());

    // Two passes in 80-bit precision: the mean, then the squared deviations
    // from it, with the sum of the plain deviations as a correction for the
    // rounding of the mean. Nothing cancels, unlike sum(x^2) - n mean^2, so
    // the spread of values that agree in their first 12 digits survives.
    TExt Sum = 0.0;
    for (const double X : Simulated) Sum += X;
    const TExt Mean = Sum / N;
    TExt SumSq = 0.0, SumDev = 0.0;
    for (const double X : Simulated) {
        const TExt D = X - Mean;
        SumSq += D * D;
        SumDev += D;
    }
    TNullStats S;
    // Only the base part is assigned; the quantiles follow below. The correction at work: values
    // 1, 2, 4 with the mean rounded to 2.3 give SumSq 4.67 and SumDev 0.1, and 4.67 - 0.01 / 3
    // restores the true 4.6667.
    static_cast<TNullTest&>(S) = CalcNullTest(Observed, Count, N, Mean, SumSq - SumDev * SumDev / N);

    std::vector<double> Sorted = Simulated;
    std::sort(Sorted.begin(), Sorted.end());
    S.Quantile025 = InterpolatedQuantile(Sorted, 0.025);
    S.Quantile05 = InterpolatedQuantile(Sorted, 0.05);
    S.Median = InterpolatedQuantile(Sorted, 0.5);
    S.Quantile95 = InterpolatedQuantile(Sorted, 0.95);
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

// Each index is tallied twice: the tally under TieTolerance feeds the P-values, while the one
// under zero tolerance goes only into CountExactly. The two differ when a value is close to the
// observed one but not equal.
TRunStats CalcRunStats(const TNicheIndex& ObsIndex, const TIndexValues& Values, double TieTolerance)
{
    const auto Count = [&](const std::vector<double>& Simulated, double Observed, double Tolerance) {
        const double Bound = TieBound(Observed, Tolerance);
        TPosResCount C;
        for (const double X : Simulated) TallyTied(X, Observed, Bound, C);
        return C;
    };
    TRunStats Stats{
        CalcNullStats(Values.Pianka, ObsIndex.Pianka, Count(Values.Pianka, ObsIndex.Pianka, TieTolerance)),
        CalcNullStats(Values.Czechanowski, ObsIndex.Czechanowski,
                      Count(Values.Czechanowski, ObsIndex.Czechanowski, TieTolerance))};
    Stats.Pianka.CountExactly = Count(Values.Pianka, ObsIndex.Pianka, 0.0);
    Stats.Czechanowski.CountExactly = Count(Values.Czechanowski, ObsIndex.Czechanowski, 0.0);
    Stats.TieTolerance = TieTolerance;
    return Stats;
}

namespace {

// The positions of P in ascending or descending order, ties in their order.
std::vector<size_t> OrderOf(const std::vector<double>& P, bool Decreasing)
{
    std::vector<size_t> Order(P.size());
    std::iota(Order.begin(), Order.end(), size_t{0});
    std::stable_sort(Order.begin(), Order.end(),
                     [&](size_t A, size_t B) { return Decreasing ? P[A] > P[B] : P[A] < P[B]; });
    return Order;
}

}  // namespace

// Both follow R's arithmetic step by step: the same products, quotients and
// running extremes in doubles, so the results are its bits.
std::vector<double> HolmAdjusted(const std::vector<double>& P)
{
    const size_t N = P.size();
    std::vector<double> Adjusted(P);
    double Max = -std::numeric_limits<double>::infinity();
    const std::vector<size_t> Order = OrderOf(P, false);
    // The running maximum keeps the results from falling as P rises. For 0.01, 0.04, 0.03 the
    // products in ascending order of P are 0.03, 0.06, 0.04, so the results in input order are
    // 0.03, 0.06, 0.06.
    for (size_t k = 0; k < N; ++k) {
        Max = std::max(Max, static_cast<double>(N - k) * P[Order[k]]);
        Adjusted[Order[k]] = std::min(1.0, Max);
    }
    return Adjusted;
}

std::vector<double> BenjaminiHochbergAdjusted(const std::vector<double>& P)
{
    const size_t N = P.size();
    std::vector<double> Adjusted(P);
    double Min = std::numeric_limits<double>::infinity();
    const std::vector<size_t> Order = OrderOf(P, true);
    // Goes from the largest P down, so the running minimum covers each P and all larger ones. For
    // 0.01, 0.04, 0.03 the products are 0.04, 0.045, 0.03, and the results in input order are
    // 0.03, 0.04, 0.04.
    for (size_t k = 0; k < N; ++k) {
        Min = std::min(Min, static_cast<double>(N) / static_cast<double>(N - k) * P[Order[k]]);
        Adjusted[Order[k]] = std::min(1.0, Min);
    }
    return Adjusted;
}

// A tail of exactly 0 means that no randomization fell there, which N draws can only report as
// below their resolution.
std::string TailText(double P, const std::string& DecimalSeparator)
{
    return P == 0.0 ? "< 1/N" : FormatGeneral(P, DecimalSeparator);
}

std::vector<std::string> StatsTextLines(const TRunStats& Stats, const std::string& DecimalSeparator)
{
    const auto Number = [&](double Value) { return FormatGeneral(Value, DecimalSeparator); };
    std::vector<std::string> Lines;
    for (const auto& [Name, S] : {std::pair{"Pianka", &Stats.Pianka}, {"Czekanowski", &Stats.Czechanowski}}) {
        const std::string Label = std::string(Name) + ": ";
        std::string Sd = S->Sd ? Number(*S->Sd) : "none (fewer than 2 randomizations)";
        // The order matters: a missing Sd must be ruled out before it is dereferenced, and what
        // remains after a zero Sd is the non-finite quotient that CalcNullTest dropped.
        std::string Ses = S->Ses           ? Number(*S->Ses)
                          : !S->Sd         ? "none (fewer than 2 randomizations)"
                          : *S->Sd == 0.0  ? "none (the standard deviation is 0)"
                                           : "none (too large to represent)";
        const auto Add = [&](const std::string& What, const std::string& Value) {
            Lines.push_back(Label + What + ": " + Value);
        };
        const auto Counts = [](const TPosResCount& C) {
            return std::to_string(C.Less) + " / " + std::to_string(C.Equal) + " / " + std::to_string(C.Higher);
        };
        Lines.push_back("");
        Add("Randomizations less than / equal to / higher than the observed, compared exactly as in the summary",
            Counts(S->CountExactly));
        Add("Randomizations less than / equal to / higher than the observed, by the tie rule of every P below",
            Counts(S->Count));
        Add("Mean of the randomizations", Number(S->Mean));
        Add("Standard deviation of the randomizations", Sd);
        Add("Standardized effect size, (observed - mean) / standard deviation", Ses);
        Add("One-sided P, lower tail, (less + equal + 1) / (N + 1)", Number(S->PLower));
        Add("One-sided P, upper tail, (equal + higher + 1) / (N + 1)", Number(S->PUpper));
        Add("Two-sided P, min(1, 2 x the smaller one-sided P)", Number(S->PTwoSided));
        Add("Probability of a randomization at or below the observed, (less + equal) / N",
            TailText(S->PLessOrEqual, DecimalSeparator));
        Add("Probability of a randomization at or above the observed, (equal + higher) / N",
            TailText(S->PEqualOrHigher, DecimalSeparator));
        Add("2.5 % quantile of the randomizations", Number(S->Quantile025));
        Add("5 % quantile of the randomizations (one-sided lower limit)", Number(S->Quantile05));
        Add("Median of the randomizations", Number(S->Median));
        Add("95 % quantile of the randomizations (one-sided upper limit)", Number(S->Quantile95));
        Add("97.5 % quantile of the randomizations", Number(S->Quantile975));
        Add("Randomizations (N)", std::to_string(S->N));
        // Without exact results the block of this index ends here; the loop goes on to the next
        // index and the closing line on ties is still added.
        if (!S->Exact) continue;
        const TExactTest& E = *S->Exact;
        const auto Enumerated = [&](const std::optional<double>& P) {
            return P ? Number(*P) : std::string("none (too many placements of all species to enumerate)");
        };
        Add("Exact mean of the null model", Number(E.Mean));
        Add("Exact standard deviation of the null model", Number(E.Sd));
        Add("Exact standardized effect size, (observed - exact mean) / exact standard deviation",
            E.Ses ? Number(*E.Ses) : "none (the standard deviation is 0)");
        Add("Exact P, lower tail, P(randomization <= observed)", Enumerated(E.PLessOrEqual));
        Add("Exact P, upper tail, P(randomization >= observed)", Enumerated(E.PEqualOrHigher));
        Add("Exact two-sided P, min(1, 2 x the smaller exact P)", Enumerated(E.PTwoSided));
        Add("Smallest exact two-sided P the null model can give", Enumerated(E.PTwoSidedMin));
    }
    Lines.push_back("");
    Lines.push_back(Stats.TieTolerance > 0
                        ? "Ties: a value within a relative " + Number(Stats.TieTolerance) +
                              " of the observed one counts as equal in every P-value and probability above;"
                              " the summary's counts compare exactly"
                        : "Ties: every P-value and probability above compares exactly, as the summary's counts");
    return Lines;
}
