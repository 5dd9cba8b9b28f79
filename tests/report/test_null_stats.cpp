#include "stats/NullStats.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

std::vector<double> ResultsColumn(const std::string& File, int Column)
{
    std::istringstream In(File);
    std::string Header, Pianka, Czechanowski;
    In >> Header >> Header;
    std::vector<double> Values;
    while (In >> Pianka >> Czechanowski) Values.push_back(std::stod(Column == 0 ? Pianka : Czechanowski));
    return Values;
}

// Two species, each active in two neighbouring intervals of four, offset by
// one: every index of every randomization is 0, 0.5 or 1, so the results
// file's 4 decimals hold the values exactly and the test can recompute all
// statistics from the file.
TEST(NullStats, TinyRunAgreesWithItsResultsFile)
{
    const TempFolder Folder;
    WriteFile(Folder / "in.txt", "50 50 0 0\r\n0 50 50 0");
    const TAnalysisResult Run = RunOn(MatrixOf((Folder / "in.txt").string()), 40);
    WriteResultsFile((Folder / "out.txt").string(), Run);
    const std::string File = ReadFile(Folder / "out.txt");
    const TRunStats Stats = CalcRunStats(Run.Observed, SplitIndexes(Run.Randomized), DefaultTieTolerance);

    for (const auto& [Column, S] : {std::pair{0, Stats.Pianka}, {1, Stats.Czechanowski}}) {
        SCOPED_TRACE(Column);
        std::vector<double> X = ResultsColumn(File, Column);
        ASSERT_EQ(X.size(), 40u);
        double Sum = 0, SumSq = 0;
        for (double V : X) Sum += V;
        const double Mean = Sum / 40;
        for (double V : X) SumSq += (V - Mean) * (V - Mean);
        EXPECT_NEAR(S.Mean, Mean, 1e-15);
        EXPECT_NEAR(*S.Sd, std::sqrt(SumSq / 39), 1e-15);
        EXPECT_NEAR(*S.Ses, (0.5 - Mean) / std::sqrt(SumSq / 39), 1e-12);
        const auto AtOrBelow = std::count_if(X.begin(), X.end(), [](double V) { return V <= 0.5; });
        const auto AtOrAbove = std::count_if(X.begin(), X.end(), [](double V) { return V >= 0.5; });
        EXPECT_EQ(S.PLessOrEqual, AtOrBelow / 40.0);
        EXPECT_EQ(S.PEqualOrHigher, AtOrAbove / 40.0);
        EXPECT_EQ(S.PLower, (AtOrBelow + 1) / 41.0);
        EXPECT_EQ(S.PUpper, (AtOrAbove + 1) / 41.0);
        EXPECT_EQ(S.PTwoSided, std::min(1.0, 2 * std::min(AtOrBelow + 1, AtOrAbove + 1) / 41.0));
        // (N - 1) p = 0.975, 1.95, 19.5, 37.05 and 38.025.
        std::sort(X.begin(), X.end());
        EXPECT_NEAR(S.Quantile025, X[0] + 0.975 * (X[1] - X[0]), 1e-15);
        EXPECT_NEAR(S.Quantile05, X[1] + 0.95 * (X[2] - X[1]), 1e-15);
        EXPECT_NEAR(S.Median, (X[19] + X[20]) / 2, 1e-15);
        EXPECT_NEAR(S.Quantile95, X[37] + 0.05 * (X[38] - X[37]), 1e-15);
        EXPECT_NEAR(S.Quantile975, X[38] + 0.025 * (X[39] - X[38]), 1e-15);
        EXPECT_EQ(S.N, 40);
    }
    // The counts compared exactly are the summary's.
    for (const auto& [Summary, S] : {std::pair{Run.Counts.Pianka, Stats.Pianka}, {Run.Counts.Czechanowski, Stats.Czechanowski}}) {
        EXPECT_EQ(S.CountExactly.Less, Summary.Less);
        EXPECT_EQ(S.CountExactly.Equal, Summary.Equal);
        EXPECT_EQ(S.CountExactly.Higher, Summary.Higher);
    }
    // The fixture is only useful if both tails and the ties occur.
    EXPECT_GT(Run.Counts.Pianka.Less, 0u);
    EXPECT_GT(Run.Counts.Pianka.Equal, 0u);
    EXPECT_GT(Run.Counts.Pianka.Higher, 0u);
}

// Values a rounding apart from the observed one are ties for the P-values but
// not for the summary: both counts are kept, and the P-values take the tie
// rule's.
TEST(NullStats, CountsComparedExactlyBesideThoseOfTheTieRule)
{
    const double O = 0.5;
    const TIndexValues Values{{0.4, O - 1e-9, O, O + 1e-9, 0.6}, {0.1, 0.2, 0.3, 0.4, 0.5}};
    const TRunStats Stats = CalcRunStats({O, 0.3}, Values, DefaultTieTolerance);
    const auto Counts = [](const TPosResCount& C) { return std::vector<uint32_t>{C.Less, C.Equal, C.Higher}; };
    EXPECT_EQ(Counts(Stats.Pianka.CountExactly), (std::vector<uint32_t>{2, 1, 2}));
    EXPECT_EQ(Counts(Stats.Pianka.Count), (std::vector<uint32_t>{1, 3, 1}));
    EXPECT_EQ(Stats.Pianka.PLower, 5 / 6.0);
    EXPECT_EQ(Counts(Stats.Czechanowski.CountExactly), Counts(Stats.Czechanowski.Count));
    // With tolerance 0 the two are one.
    const TRunStats Exact = CalcRunStats({O, 0.3}, Values, 0.0);
    EXPECT_EQ(Counts(Exact.Pianka.Count), Counts(Stats.Pianka.CountExactly));
}

struct TStatsCase {
    const char* Name;
    std::vector<double> Values;
    double Observed;
    TPosResCount Count;
    double Mean;
    std::optional<double> Sd, Ses;
    double Q025, Q05, Median, Q95, Q975;
    double PLower, PUpper, PTwoSided;
};

TEST(NullStats, HandComputedCases)
{
    // Alternating 0.5 +- 1e-9: the spread lies in the 10th digit, where
    // sum(x^2) - n mean^2 in doubles is all rounding noise.
    std::vector<double> Narrow;
    for (int i = 0; i < 1000; ++i) Narrow.push_back(i % 2 ? 0.5 + 1e-9 : 0.5 - 1e-9);
    const double NarrowSd = 1e-9 * std::sqrt(1000.0 / 999.0);

    const TStatsCase Cases[] = {
        // Quantiles as R's quantile(1:4, c(0.025, 0.05, 0.5, 0.95, 0.975)). All
        // four lie below the observed value: P lower (4 + 1) / 5 = 1, upper 1 / 5.
        {"one to four", {4, 2, 1, 3}, 5, {4, 0, 0}, 2.5, std::sqrt(5.0 / 3.0), 2.5 / std::sqrt(5.0 / 3.0),
         1.075, 1.15, 2.5, 3.85, 3.925, 1, 0.2, 0.4},
        // All tie: both tails (3 + 1) / 4.
        {"all equal", {0.7, 0.7, 0.7}, 0.7, {0, 3, 0}, 0.7, 0.0, std::nullopt, 0.7, 0.7, 0.7, 0.7, 0.7, 1, 1, 1},
        {"one value", {0.3}, 0.2, {0, 0, 1}, 0.3, std::nullopt, std::nullopt, 0.3, 0.3, 0.3, 0.3, 0.3, 0.5, 1, 1},
        {"narrow", Narrow, 0.5 + 2e-9, {1000, 0, 0}, 0.5, NarrowSd, 2e-9 / NarrowSd, 0.5 - 1e-9, 0.5 - 1e-9, 0.5,
         0.5 + 1e-9, 0.5 + 1e-9, 1, 1 / 1001.0, 2 / 1001.0},
    };
    for (const TStatsCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TNullStats S = CalcNullStats(C.Values, C.Observed, C.Count);
        EXPECT_DOUBLE_EQ(S.Mean, C.Mean);
        ASSERT_EQ(S.Sd.has_value(), C.Sd.has_value());
        if (C.Sd) {
            EXPECT_NEAR(*S.Sd, *C.Sd, *C.Sd * 1e-6);
        }
        ASSERT_EQ(S.Ses.has_value(), C.Ses.has_value());
        if (C.Ses) {
            EXPECT_NEAR(*S.Ses, *C.Ses, std::fabs(*C.Ses) * 1e-6);
        }
        EXPECT_DOUBLE_EQ(S.Quantile025, C.Q025);
        EXPECT_DOUBLE_EQ(S.Quantile05, C.Q05);
        EXPECT_DOUBLE_EQ(S.Median, C.Median);
        EXPECT_DOUBLE_EQ(S.Quantile95, C.Q95);
        EXPECT_DOUBLE_EQ(S.Quantile975, C.Q975);
        EXPECT_EQ(S.PLower, C.PLower);
        EXPECT_EQ(S.PUpper, C.PUpper);
        EXPECT_EQ(S.PTwoSided, C.PTwoSided);
        const double N = static_cast<double>(C.Values.size());
        EXPECT_EQ(S.PLessOrEqual, (C.Count.Less + C.Count.Equal) / N);
        EXPECT_EQ(S.PEqualOrHigher, (C.Count.Equal + C.Count.Higher) / N);
    }
    EXPECT_THROW(CalcNullStats({}, 0.5, {}), EQuarvelError);
}

// Equal and constant rows: every randomization ties, the spread is 0 and there
// is no effect size; the text says why instead of printing inf or nan.
TEST(NullStats, AllEqualRowsHaveNoEffectSize)
{
    const TempFolder Folder;
    WriteFile(Folder / "in.txt", "25 25 25 25\r\n25 25 25 25\r\n25 25 25 25");
    const TAnalysisResult Run = RunOn(MatrixOf((Folder / "in.txt").string()), 30);
    const TRunStats Stats = CalcRunStats(Run.Observed, SplitIndexes(Run.Randomized), DefaultTieTolerance);
    for (const TNullStats* S : {&Stats.Pianka, &Stats.Czechanowski}) {
        EXPECT_EQ(S->Sd, 0.0);
        EXPECT_FALSE(S->Ses.has_value());
        EXPECT_EQ(S->PLessOrEqual, 1.0);
        EXPECT_EQ(S->PEqualOrHigher, 1.0);
    }
    const std::vector<std::string> Lines = StatsTextLines(Stats, ",");
    const std::string Text = std::accumulate(Lines.begin(), Lines.end(), std::string(),
                                             [](std::string A, const std::string& B) { return A + B + "\n"; });
    EXPECT_NE(Text.find("Pianka: Standardized effect size, (observed - mean) / standard deviation: "
                        "none (the standard deviation is 0)\n"),
              std::string::npos);
    EXPECT_EQ(Text.find("inf"), std::string::npos);
    EXPECT_EQ(Text.find("nan"), std::string::npos);
}

// The pair test's moments, kept on the fly around the observed value: the
// narrow spread of HandComputedCases survives, and parts add up to the whole.
TEST(NullStats, RunningMomentsKeepANarrowSpreadAndAddUpInParts)
{
    const double Observed = 0.5 + 2e-9;
    TRunningMoments Whole(Observed), First(Observed), Second(Observed);
    for (int i = 0; i < 1000; ++i) {
        const double X = i % 2 ? 0.5 + 1e-9 : 0.5 - 1e-9;
        Whole.Add(X);
        (i < 300 ? First : Second).Add(X);
    }
    First.Add(Second);
    const double NarrowSd = 1e-9 * std::sqrt(1000.0 / 999.0);
    for (const TRunningMoments* M : {&Whole, &First}) {
        const TNullTest T = CalcNullTest(Observed, {1000, 0, 0}, 1000, M->Mean(), M->SumSqDevFromMean());
        EXPECT_NEAR(T.Mean, 0.5, 1e-16);
        EXPECT_NEAR(*T.Sd, NarrowSd, NarrowSd * 1e-6);
        EXPECT_NEAR(*T.Ses, 2e-9 / NarrowSd, 1e-6);
    }
}

// No randomization at or above the observed value: the fraction says "< 1/N",
// the P-value (0 + 1) / (N + 1).
TEST(NullStats, TextUsesTheSummarySeparatorAndNeverSaysZero)
{
    TNullStats S = CalcNullStats({4, 2, 1, 3}, 5, {4, 0, 0});
    S.CountExactly = {3, 1, 0};
    const std::vector<std::string> Lines = StatsTextLines({S, S, 1.5e-6}, ",");
    ASSERT_EQ(Lines.size(), 36u);
    EXPECT_EQ(Lines[0], "");
    EXPECT_EQ(Lines[1], "Pianka: Randomizations less than / equal to / higher than the observed, compared exactly as in "
                        "the summary: 3 / 1 / 0");
    EXPECT_EQ(Lines[2], "Pianka: Randomizations less than / equal to / higher than the observed, by the tie rule of "
                        "every P below: 4 / 0 / 0");
    EXPECT_EQ(Lines[3], "Pianka: Mean of the randomizations: 2,5");
    EXPECT_EQ(Lines[7], "Pianka: One-sided P, upper tail, (equal + higher + 1) / (N + 1): 0,2");
    EXPECT_EQ(Lines[8], "Pianka: Two-sided P, min(1, 2 x the smaller one-sided P): 0,4");
    EXPECT_EQ(Lines[9], "Pianka: Probability of a randomization at or below the observed, (less + equal) / N: 1");
    EXPECT_EQ(Lines[10], "Pianka: Probability of a randomization at or above the observed, (equal + higher) / N: < 1/N");
    EXPECT_EQ(Lines[11], "Pianka: 2.5 % quantile of the randomizations: 1,075");
    EXPECT_EQ(Lines[12], "Pianka: 5 % quantile of the randomizations (one-sided lower limit): 1,15");
    EXPECT_EQ(Lines[13], "Pianka: Median of the randomizations: 2,5");
    EXPECT_EQ(Lines[18], "Czekanowski: Randomizations less than / equal to / higher than the observed, compared exactly "
                         "as in the summary: 3 / 1 / 0");
    EXPECT_EQ(Lines[20], "Czekanowski: Mean of the randomizations: 2,5");
    EXPECT_EQ(Lines[33], "Czekanowski: Randomizations (N): 4");
    EXPECT_EQ(Lines[34], "");
    EXPECT_EQ(Lines[35], "Ties: a value within a relative 1,5E-6 of the observed one counts as equal in every P-value "
                         "and probability above; the summary's counts compare exactly");
}

// R: p <- c(0.01, 0.04, 0.03, 0.005, 0.5, 0.04, 0.2, 1, 0.0273972602739726, 0.3)
//    sprintf("%.17g", p.adjust(p, "holm")); sprintf("%.17g", p.adjust(p, "BH"))
// Ties, products above 1 and a P of 1 included; the results are R's bits.
TEST(NullStats, AdjustedPValuesAreThoseOfRsPAdjust)
{
    const std::vector<double> P{0.01, 0.04, 0.03, 0.005, 0.5, 0.04, 0.2, 1, 0.0273972602739726, 0.3};
    EXPECT_EQ(HolmAdjusted(P), (std::vector<double>{0.089999999999999997, 0.23999999999999999, 0.21917808219178081,
                                                    0.050000000000000003, 1, 0.23999999999999999,
                                                    0.80000000000000004, 1, 0.21917808219178081,
                                                    0.89999999999999991}));
    EXPECT_EQ(BenjaminiHochbergAdjusted(P),
              (std::vector<double>{0.050000000000000003, 0.066666666666666666, 0.066666666666666666,
                                   0.050000000000000003, 0.55555555555555558, 0.066666666666666666,
                                   0.28571428571428575, 1, 0.066666666666666666, 0.375}));
    // One test, or none, is left as it is.
    EXPECT_EQ(HolmAdjusted({0.7}), std::vector<double>{0.7});
    EXPECT_EQ(BenjaminiHochbergAdjusted({}), std::vector<double>{});
}

}  // namespace
