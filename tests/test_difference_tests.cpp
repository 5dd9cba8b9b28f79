// The two-sample tests of circular times against circular and activity on the
// Kerinci records (tests/data/difference-tests, made by make_reference.R), on
// cases small enough to check by hand, and the permutations' reproducibility.
#include "circular/DifferenceTests.h"
#include "circular/TwoSampleTests.h"
#include "engine/Tally.h"
#include "kernel/KernelOverlap.h"
#include "input/InputTable.h"
#include "stats/NullStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace {

const std::string Data = QUARVEL_DIFFERENCE_DATA;
constexpr double Pi = std::numbers::pi;

// A reference table written by write.csv(quote = FALSE): rows of fields by name.
std::vector<std::map<std::string, std::string>> ReadReference(const std::string& Name)
{
    std::ifstream In(Data + "/" + Name);
    EXPECT_TRUE(In) << Name;
    std::vector<std::string> Header;
    std::vector<std::map<std::string, std::string>> Rows;
    std::string Line;
    const auto Split = [](const std::string& L) {
        std::vector<std::string> F;
        std::stringstream S(L);
        std::string Field;
        while (std::getline(S, Field, ',')) F.push_back(Field);
        return F;
    };
    while (std::getline(In, Line)) {
        if (Header.empty()) {
            Header = Split(Line);
            continue;
        }
        const std::vector<std::string> F = Split(Line);
        std::map<std::string, std::string> Row;
        for (size_t k = 0; k < Header.size() && k < F.size(); ++k) Row[Header[k]] = F[k];
        Rows.push_back(std::move(Row));
    }
    return Rows;
}

TRecords Kerinci()
{
    return ReadRecordsTable(QUARVEL_KERINCI_RECORDS, TInputFormat::Auto, RecordColumns("Sps", "Time", "Zone"),
                            TTimeUnit::DayFraction);
}

const TDifferenceRow* FindRow(const TDifferenceTests& T, const std::string& Group, const std::string& A,
                              const std::string& B)
{
    for (const TDifferenceRow& R : T.Rows)
        if (R.Group == Group && R.SpeciesA == A && R.SpeciesB == B) return &R;
    return nullptr;
}

TEST(DifferenceTests, KerinciStatisticsAgreeWithCircular)
{
    TDifferenceOptions Options;
    Options.Permutations = 0;
    const TDifferenceTests T = RunDifferenceTests(Kerinci(), Options);
    const auto Reference = ReadReference("kerinci_reference.csv");
    ASSERT_EQ(Reference.size(), 72u);
    ASSERT_EQ(T.Rows.size(), Reference.size());
    // Bands of watson.two.test's print, from the limiting distribution's
    // quantiles 0.152, 0.187, 0.268, 0.385.
    const std::map<std::string, std::pair<double, double>> Bands{{">0.10", {0.10, 1.0}},
                                                                 {"0.05-0.10", {0.05, 0.10}},
                                                                 {"0.01-0.05", {0.01, 0.05}},
                                                                 {"0.001-0.01", {0.001, 0.01}},
                                                                 {"<0.001", {0.0, 0.001}}};
    size_t Tied = 0;
    double LargestTieShift = 0.0;
    for (const auto& Ref : Reference) {
        const TDifferenceRow* Row = FindRow(T, Ref.at("zone"), Ref.at("species_a"), Ref.at("species_b"));
        ASSERT_NE(Row, nullptr) << Ref.at("zone") << " " << Ref.at("species_a") << " " << Ref.at("species_b");
        const std::string Pair = Row->Group + " " + Row->SpeciesA + "/" + Row->SpeciesB;
        EXPECT_EQ(Row->NA, std::stoull(Ref.at("n_a"))) << Pair;
        EXPECT_EQ(Row->NB, std::stoull(Ref.at("n_b"))) << Pair;
        EXPECT_EQ(Row->Ties, std::stoull(Ref.at("tied"))) << Pair;
        EXPECT_NEAR(Row->WatsonU2, std::stod(Ref.at("watson_u2")), 1e-12) << Pair;
        const auto [Low, High] = Bands.at(Ref.at("watson_band"));
        // The tabulated quantiles have three digits: a P a little across a band's edge is the table's rounding.
        EXPECT_GE(Row->WatsonPAsymptotic.P, Low * 0.97) << Pair;
        EXPECT_LE(Row->WatsonPAsymptotic.P, High * 1.03) << Pair;
        if (Row->Ties == 0) {
            // Without ties every random order of ties is the same order.
            EXPECT_NEAR(Row->MwwW, std::stod(Ref.at("mww_w_seed1")), 1e-12 * std::stod(Ref.at("mww_w_seed1"))) << Pair;
            EXPECT_NEAR(Row->MwwPAsymptotic.P, std::stod(Ref.at("mww_p_seed1")), 1e-12) << Pair;
        } else {
            // Averaged scores shrink the scores' spread: W at most a little below the random draws' range.
            ++Tied;
            const double Min = std::stod(Ref.at("mww_w_min")), Max = std::stod(Ref.at("mww_w_max"));
            const double Mean = std::stod(Ref.at("mww_w_mean"));
            // Ties within one species change no score sum: then every draw is W, to rounding.
            EXPECT_LE(Row->MwwW, Max * (1 + 1e-12)) << Pair;
            EXPECT_GE(Row->MwwW, Min - 0.05 * (Max - Min) - 1e-9) << Pair;
            LargestTieShift = std::max(LargestTieShift, std::fabs(Row->MwwW - Mean) / Mean);
        }
    }
    EXPECT_GT(Tied, 20u);
    // docs/statistics.md quotes this figure.
    EXPECT_LT(LargestTieShift, 0.02);
    std::cout << "[ measured ] largest |W - mean of circular's random tie orders| / mean: " << LargestTieShift
              << " over " << Tied << " tied pairs\n";
}

TEST(DifferenceTests, WaldTestAgreesWithCompareAct)
{
    std::map<std::string, std::pair<double, double>> Level;
    for (const auto& L : ReadReference("wald_levels.csv"))
        Level[L.at("species")] = {std::stod(L.at("level")), std::stod(L.at("se"))};
    const auto Reference = ReadReference("wald_reference.csv");
    ASSERT_EQ(Reference.size(), 6u);
    for (const auto& Ref : Reference) {
        const auto& A = Level.at(Ref.at("species_a"));
        const auto& B = Level.at(Ref.at("species_b"));
        const TWaldTest T = WaldTest(A.first, A.second, B.first, B.second);
        EXPECT_NEAR(T.W, std::stod(Ref.at("w")), 1e-12 * std::stod(Ref.at("w")));
        EXPECT_NEAR(T.P, std::stod(Ref.at("p")), 1e-12 * std::stod(Ref.at("p")));
    }

    // In the table: a pair gets its Wald test when both species have a level.
    TDifferenceOptions Options;
    Options.Permutations = 0;
    for (const auto& [Species, L] : Level) Options.Levels.push_back({"3", Species, L.first, L.second});
    const TDifferenceTests T = RunDifferenceTests(Kerinci(), Options);
    size_t WithLevels = 0;
    for (const TDifferenceRow& Row : T.Rows) {
        const bool Both = Row.Group == "3" && Level.count(Row.SpeciesA) && Level.count(Row.SpeciesB);
        EXPECT_EQ(!std::isnan(Row.WaldP.P), Both) << Row.Group << " " << Row.SpeciesA << "/" << Row.SpeciesB;
        WithLevels += Both;
    }
    EXPECT_EQ(WithLevels, 6u);
    const TDifferenceRow* Row = FindRow(T, "3", "macaque", "tiger");
    ASSERT_NE(Row, nullptr);
    EXPECT_NEAR(Row->WaldP.P, 1.0417918925198499e-05, 1e-17);
    EXPECT_NEAR(Row->WaldP.Holm, std::min(1.0, 6 * Row->WaldP.P), 1e-17);
}

// Samples small enough to follow the definitions by hand.
TEST(DifferenceTests, HandCheckedStatistics)
{
    struct TCase {
        std::vector<double> A, B;
        double U2, W;
    } Cases[] = {
        // a b: d = (-1, 0), mean -1/2, U² = 1/4 x 1/2; A's rank 1 scores pi: C = -1, W = 2 x 1 x 1 / 1.
        {{0.1}, {0.2}, 0.125, 2.0},
        // A tie: A's member first, as circular orders it; the block's mean score of pi and 2 pi is (0, 0).
        {{1.0}, {1.0}, 0.125, 0.0},
        // a b a b: d = (-1/2, 0, -1/2, 0), U² = 4/16 x 1/4; A's scores at pi/2 and 3 pi/2 cancel.
        {{0.0, Pi}, {Pi / 2, 3 * Pi / 2}, 0.0625, 0.0},
        // A a b b: d = (-1/2, -1, -1/2, 0), U² = 4/16 x 1/2; C = -1, S = 1, W = 2 x 3 x 2 / 4.
        {{0.1, 0.2}, {3.0, 4.0}, 0.125, 3.0},
        // One block of three ranks (pi/2, pi, 3 pi/2): mean score (-1/3, 0) for each; C = -2/3.
        {{1.0, 1.0}, {1.0, 2.0}, 0.125, 2.0 * 3 * (4.0 / 9) / 4},
        // Angles reduce modulo 2 pi: 2 pi is 0, 2 pi + 0.1 is 0.1.
        {{2 * Pi, 0.1 + 2 * Pi}, {3.0, 4.0}, 0.125, 3.0},
    };
    for (const TCase& C : Cases) {
        EXPECT_NEAR(WatsonU2(C.A, C.B), C.U2, 1e-15) << C.A.front() << " " << C.B.front();
        EXPECT_NEAR(WheelerWatsonW(C.A, C.B), C.W, 1e-14) << C.A.front() << " " << C.B.front();
    }
    EXPECT_THROW(WatsonU2({}, {1.0}), EQuarvelError);
    EXPECT_THROW(WheelerWatsonW({1.0}, {NAN}), EQuarvelError);
}

TEST(DifferenceTests, Distributions)
{
    // The limiting distribution of U² at the quantiles Zar tabulates (three digits).
    for (const auto& [U2, P] : {std::pair{0.152, 0.10}, {0.187, 0.05}, {0.268, 0.01}, {0.385, 0.001}})
        EXPECT_NEAR(WatsonU2UpperTail(U2), P, 0.02 * P) << U2;
    // Both series at the switch from one to the other.
    EXPECT_NEAR(WatsonU2UpperTail(std::nextafter(0.05, 0.0)), WatsonU2UpperTail(0.05), 1e-14);
    EXPECT_NEAR(WatsonU2UpperTail(0.05), 2 * (std::exp(-2 * Pi * Pi * 0.05) - std::exp(-8 * Pi * Pi * 0.05) +
                                              std::exp(-18 * Pi * Pi * 0.05) - std::exp(-32 * Pi * Pi * 0.05) +
                                              std::exp(-50 * Pi * Pi * 0.05) - std::exp(-72 * Pi * Pi * 0.05)),
                1e-9);
    EXPECT_EQ(WatsonU2UpperTail(0.0), 1.0);
    EXPECT_NEAR(WatsonU2UpperTail(1e-3), 1.0, 1e-15);
    EXPECT_GT(WatsonU2UpperTail(2.0), 0.0);
    EXPECT_LT(WatsonU2UpperTail(2.0), 1e-16);

    // The incomplete gamma against closed forms (1, 2 and 3 degrees of
    // freedom) and R's pchisq and pgamma.
    for (const double X : {1e-6, 0.3, 1.0, 2.5, 7.0, 30.0, 90.0}) {
        EXPECT_NEAR(UpperIncompleteGammaRatio(0.5, X / 2), std::erfc(std::sqrt(X / 2)), 1e-14 * std::erfc(std::sqrt(X / 2)) + 1e-300) << X;
        EXPECT_NEAR(UpperIncompleteGammaRatio(1.0, X / 2), std::exp(-X / 2), 1e-14 * std::exp(-X / 2)) << X;
        const double Df3 = std::erfc(std::sqrt(X / 2)) + std::sqrt(2 * X / Pi) * std::exp(-X / 2);
        EXPECT_NEAR(ChiSquareUpperTail(X, 3.0), Df3, 1e-13 * Df3) << X;
    }
    EXPECT_NEAR(ChiSquareUpperTail(30, 20), 0.069853660699409778, 1e-15);
    EXPECT_NEAR(ChiSquareUpperTail(0.5, 7), 0.999446481390425134, 1e-15);
    EXPECT_NEAR(ChiSquareUpperTail(100, 80), 0.064570368921132992, 1e-14);
    EXPECT_NEAR(UpperIncompleteGammaRatio(3.3, 0.01), 0.999999971851038949, 1e-15);
    EXPECT_EQ(ChiSquareUpperTail(0.0, 2.0), 1.0);
}

// A two-species table in one group from the angles of A and B.
TRecords TwoSpecies(const std::vector<double>& A, const std::vector<double>& B, const std::string& Third = {})
{
    TRecords R;
    for (const double X : A) {
        R.Species.push_back("a");
        R.Times.push_back(X / (2 * Pi));
    }
    for (const double X : B) {
        R.Species.push_back("b");
        R.Times.push_back(X / (2 * Pi));
    }
    if (!Third.empty())
        for (int k = 0; k < 12; ++k) {
            R.Species.push_back(Third);
            R.Times.push_back((k + 0.5) / 12.0);
        }
    return R;
}

TEST(DifferenceTests, PermutationPAgreesWithTheExactDistribution)
{
    std::ifstream In(Data + "/small_angles.txt");
    std::vector<double> Angles;
    for (double X; In >> X;) Angles.push_back(X);
    ASSERT_EQ(Angles.size(), 12u);
    const std::vector<double> A(Angles.begin(), Angles.begin() + 5), B(Angles.begin() + 5, Angles.end());
    TDifferenceOptions Options;
    Options.MinRecords = 5;
    Options.Permutations = 39999;
    Options.Threads = 4;
    const TDifferenceTests T = RunDifferenceTests(TwoSpecies(A, B), Options);
    ASSERT_EQ(T.Rows.size(), 1u);
    const auto Exact = ReadReference("small_exact.csv");
    const double ExactP = std::stod(Exact[0].at("exact_p"));
    // The sampling error of 40 000 permutations: sd sqrt(p (1 - p) / B), about 6e-4.
    const double Sd = std::sqrt(ExactP * (1 - ExactP) / Options.Permutations);
    EXPECT_NEAR(T.Rows[0].WatsonU2, std::stod(Exact[0].at("observed")), 1e-14);
    EXPECT_NEAR(T.Rows[0].WatsonP.P, ExactP, 4 * Sd);
    EXPECT_NEAR(T.Rows[0].MwwW, std::stod(Exact[1].at("observed")), 1e-12);
    EXPECT_NEAR(T.Rows[0].MwwP.P, std::stod(Exact[1].at("exact_p")), 4 * Sd);
}

TEST(DifferenceTests, PermutationsAreTheSameOnAnyThreadCount)
{
    const TRecords Records = Kerinci();
    TDifferenceOptions Options;
    Options.Permutations = 999;
    Options.Seed = 17;
    Options.Threads = 1;
    const TDifferenceTests One = RunDifferenceTests(Records, Options);
    Options.Threads = 7;
    const TDifferenceTests Seven = RunDifferenceTests(Records, Options);
    Options.Seed = 18;
    const TDifferenceTests Other = RunDifferenceTests(Records, Options);
    ASSERT_EQ(One.Rows.size(), Seven.Rows.size());
    size_t Differ = 0;
    for (size_t r = 0; r < One.Rows.size(); ++r) {
        EXPECT_EQ(One.Rows[r].WatsonP.P, Seven.Rows[r].WatsonP.P) << r;
        EXPECT_EQ(One.Rows[r].MwwP.P, Seven.Rows[r].MwwP.P) << r;
        EXPECT_EQ(One.Rows[r].WatsonP.BH, Seven.Rows[r].WatsonP.BH) << r;
        Differ += One.Rows[r].WatsonP.P != Other.Rows[r].WatsonP.P;
        // (b + 1) / (B + 1): never 0, a multiple of 1/1000.
        EXPECT_GE(One.Rows[r].WatsonP.P, 1.0 / 1000);
        EXPECT_NEAR(One.Rows[r].WatsonP.P * 1000, std::round(One.Rows[r].WatsonP.P * 1000), 1e-9);
    }
    EXPECT_GT(Differ, 10u);

    // A pair's permutations are its own: another species in the table leaves its P alone.
    std::vector<double> A, B;
    for (int k = 0; k < 15; ++k) {
        A.push_back(0.3 * k);
        B.push_back(0.2 + 0.25 * k);
    }
    Options.MinRecords = 10;
    const TDifferenceTests Alone = RunDifferenceTests(TwoSpecies(A, B), Options);
    const TDifferenceTests WithThird = RunDifferenceTests(TwoSpecies(A, B, "c"), Options);
    ASSERT_EQ(WithThird.Rows.size(), 3u);
    EXPECT_EQ(Alone.Rows[0].WatsonP.P, WithThird.Rows[0].WatsonP.P);
    EXPECT_EQ(Alone.Rows[0].MwwP.P, WithThird.Rows[0].MwwP.P);
}

TEST(DifferenceTests, DeltaHookAndAdjustments)
{
    const TRecords Records = Kerinci();
    TDifferenceOptions Options;
    Options.Permutations = 499;
    Options.Threads = 3;
    // A stand-in overlap: -U², so that "overlap at most the observed" is "U² at
    // least the observed" and the Δ test must give Watson's P.
    Options.Delta =
        SplitStatistic([](const std::vector<double>& A, const std::vector<double>& B) { return -WatsonU2(A, B); });
    const TDifferenceTests T = RunDifferenceTests(Records, Options);
    ASSERT_EQ(T.GroupNames, (std::vector<std::string>{"1", "2", "3", "4"}));
    std::map<std::string, std::vector<double>> PerGroup;
    for (const TDifferenceRow& Row : T.Rows) {
        EXPECT_EQ(Row.Delta, -Row.WatsonU2);
        EXPECT_EQ(Row.DeltaP.P, Row.WatsonP.P);
        EXPECT_TRUE(std::isnan(Row.WaldP.P) && std::isnan(Row.WaldP.Holm) && std::isnan(Row.WaldP.BH));
        PerGroup[Row.Group].push_back(Row.MwwPAsymptotic.P);
    }
    // Each group is one family.
    std::map<std::string, size_t> At;
    for (const TDifferenceRow& Row : T.Rows) {
        const std::vector<double>& P = PerGroup[Row.Group];
        const size_t k = At[Row.Group]++;
        EXPECT_EQ(Row.MwwPAsymptotic.Holm, HolmAdjusted(P)[k]);
        EXPECT_EQ(Row.MwwPAsymptotic.BH, BenjaminiHochbergAdjusted(P)[k]);
    }
    EXPECT_EQ(PerGroup["2"].size(), 21u);
    // Zone 1's boar (0) and sambar (1) have fewer than 10 records.
    ASSERT_EQ(T.LeftOut[0].size(), 1u);
    EXPECT_EQ(T.LeftOut[0][0].Species, "sambar");

    Options.Delta = nullptr;
    Options.Permutations = 0;
    const TDifferenceTests Plain = RunDifferenceTests(Records, Options);
    EXPECT_TRUE(std::isnan(Plain.Rows[0].Delta) && std::isnan(Plain.Rows[0].DeltaP.P));
    EXPECT_TRUE(std::isnan(Plain.Rows[0].WatsonP.P) && !std::isnan(Plain.Rows[0].WatsonPAsymptotic.P));

    Options.MinRecords = 1;
    EXPECT_THROW(RunDifferenceTests(Records, Options), EQuarvelError);
    Options.MinRecords = 10;
    Options.Threads = 0;
    EXPECT_THROW(RunDifferenceTests(Records, Options), EQuarvelError);
}

}  // namespace

// The randomization test of the kernel overlap: the observed Δ is the kernel
// table's estimate, and each permutation's Δ, bandwidths estimated again from
// its relabelled samples, is the one the kernel layer's plain calls give.
TEST(DifferenceTests, DeltaRandomizationAgreesWithTheKernelLayer)
{
    const TRecords Records = Kerinci();
    TDifferenceOptions Options;
    Options.Permutations = 60;
    Options.Seed = 7;
    Options.Delta = KernelOverlapStatistic();
    const TDifferenceTests T = RunDifferenceTests(Records, Options);
    const TOverlapTable Table = OverlapTable(Records, 1.0, TOverlapTableOptions{});
    ASSERT_EQ(T.Rows.size(), Table.Rows.size());
    size_t Dhat4 = 0;
    for (size_t r = 0; r < T.Rows.size(); ++r) {
        const TDifferenceRow& Row = T.Rows[r];
        const TOverlapRow& K = Table.Rows[r];
        ASSERT_EQ(Row.SpeciesA + Row.SpeciesB + Row.Group, K.SpeciesA + K.SpeciesB + K.Group);
        EXPECT_NEAR(Row.Delta, K.Estimate, 1e-12) << Row.Group << " " << Row.SpeciesA << " " << Row.SpeciesB;
        Dhat4 += K.Estimator == TOverlapEstimator::Dhat4;
    }
    EXPECT_GT(Dhat4, 5u);
    EXPECT_LT(Dhat4, T.Rows.size());

    // Every permutation again by the kernel layer's own calls, for pairs of
    // both estimators, the interpolated Dhat4 (above 140 records) among them.
    size_t Checked = 0;
    for (const TDifferenceRow& Row : T.Rows) {
        if (Row.Group != "2" && Row.Group != "4") continue;
        std::vector<double> Pooled;
        for (const std::string& S : {Row.SpeciesA, Row.SpeciesB})
            for (size_t i = 0; i < Records.Species.size(); ++i)
                if (Records.Species[i] == S && Records.GroupNames[Records.Groups[i]] == Row.Group)
                    Pooled.push_back(Records.Times[i] * 2 * Pi);
        ASSERT_EQ(Pooled.size(), Row.NA + Row.NB);
        const TOverlapEstimator Estimator = RecommendedEstimator(Row.NA, Row.NB);
        const double Bound = TieBound(Row.Delta, DefaultTieTolerance);
        std::vector<size_t> Index;
        std::vector<char> InA;
        uint64_t AtMost = 0;
        for (uint64_t p = 0; p < Options.Permutations; ++p) {
            DrawPermutation(PermutationSeed(Options.Seed, PairKey(Row.Group, Row.SpeciesA, Row.SpeciesB), p),
                            Pooled.size(), Row.NA, Index, InA);
            std::vector<double> A, B;
            for (size_t i = 0; i < Pooled.size(); ++i) (InA[i] ? A : B).push_back(Pooled[i]);
            const double D =
                OverlapEstimate(OverlapEstimates(A, B, KernelBandwidth(A), KernelBandwidth(B)), Estimator);
            AtMost += D < Row.Delta || IsTie(D, Row.Delta, Bound);
        }
        EXPECT_EQ(Row.DeltaLeftOut, 0u);
        EXPECT_EQ(Row.DeltaP.P, (double(AtMost) + 1) / (double(Options.Permutations) + 1))
            << Row.Group << " " << Row.SpeciesA << " " << Row.SpeciesB;
        ++Checked;
    }
    EXPECT_EQ(Checked, 42u);

    // The same P on any number of threads; Holm and BH per group as the others'.
    Options.Threads = 5;
    const TDifferenceTests Five = RunDifferenceTests(Records, Options);
    std::map<std::string, std::vector<double>> PerGroup;
    for (size_t r = 0; r < T.Rows.size(); ++r) {
        EXPECT_EQ(Five.Rows[r].DeltaP.P, T.Rows[r].DeltaP.P);
        EXPECT_EQ(Five.Rows[r].Delta, T.Rows[r].Delta);
        PerGroup[T.Rows[r].Group].push_back(T.Rows[r].DeltaP.P);
    }
    std::map<std::string, size_t> At;
    for (const TDifferenceRow& Row : T.Rows) {
        const size_t k = At[Row.Group]++;
        EXPECT_EQ(Row.DeltaP.Holm, HolmAdjusted(PerGroup[Row.Group])[k]);
        EXPECT_EQ(Row.DeltaP.BH, BenjaminiHochbergAdjusted(PerGroup[Row.Group])[k]);
    }
}

// Apart: no relabelling overlaps as little, P = 1 / (B + 1); the same times
// under both names: every relabelling overlaps at most as much.
TEST(DifferenceTests, DeltaRandomizationExtremes)
{
    std::vector<double> A, B, Same;
    for (int k = 0; k < 30; ++k) {
        A.push_back(0.5 + 0.02 * k);
        B.push_back(3.6 + 0.03 * k);
    }
    TDifferenceOptions Options;
    Options.Permutations = 199;
    Options.Delta = KernelOverlapStatistic();
    const TDifferenceTests Apart = RunDifferenceTests(TwoSpecies(A, B), Options);
    EXPECT_LT(Apart.Rows[0].Delta, 0.05);
    EXPECT_DOUBLE_EQ(Apart.Rows[0].DeltaP.P, 1.0 / 200);
    const TDifferenceTests Alike = RunDifferenceTests(TwoSpecies(A, A), Options);
    EXPECT_NEAR(Alike.Rows[0].Delta, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(Alike.Rows[0].DeltaP.P, 1.0);
}
