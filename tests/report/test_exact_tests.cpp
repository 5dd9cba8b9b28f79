#include "stats/ExactTests.h"
#include "stats/PairTests.h"
#include "stats/JointPlacements.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>

namespace {

constexpr TNullModel Models[] = {TNullModel::Classic, TNullModel::Uniform, TNullModel::Rotate};

// The row as a randomization in that state shows it: reversed, then rotated left.
TExtVector Placed(const TExtVector& Row, bool Mirrored, size_t Shift)
{
    TExtVector R = Row;
    if (Mirrored) std::reverse(R.begin(), R.end());
    std::rotate(R.begin(), R.begin() + static_cast<std::ptrdiff_t>(Shift), R.end());
    return R;
}

struct TDraw {
    bool Mirrored;
    size_t Shift;
    double Probability;
};

// Every outcome of a row's draws, one entry per draw: classic's shift C is a
// shift of 0, its own entry.
std::vector<TDraw> Draws(TNullModel Model, size_t C)
{
    std::vector<TDraw> All;
    const size_t Range = Model == TNullModel::Classic ? C + 1 : C;
    const size_t Orientations = Model == TNullModel::Rotate ? 1 : 2;
    for (size_t m = 0; m < Orientations; ++m)
        for (size_t d = 0; d < Range; ++d)
            All.push_back({m == 1, d == C ? 0 : d, 1.0 / static_cast<double>(Range * Orientations)});
    return All;
}

bool Tie(double X, double Observed, double Tolerance)
{
    return std::fabs(X - Observed) <= Tolerance * std::max(std::fabs(Observed), 1e-8);
}

// The exact test by brute force over a weighted list of values.
struct TBrute {
    double Observed;
    std::vector<std::pair<double, double>> Values;  // value, probability

    // The moments only where no value comes within Tolerance of the observed
    // one by chance: the exact moments take such values as the observed one.
    void Expect(const TExactTest& T, double Tolerance, bool WithMoments = true, bool WithP = true) const
    {
        double Le = 0, Ge = 0, Mean = 0, Var = 0, AtMin = 0, AtMax = 0;
        double Min = Observed, Max = Observed;
        for (const auto& [V, W] : Values) {
            Min = std::min(Min, V);
            Max = std::max(Max, V);
        }
        for (const auto& [V, W] : Values) {
            const double X = Tie(V, Observed, Tolerance) ? Observed : V;
            Le += X <= Observed ? W : 0;
            Ge += X >= Observed ? W : 0;
            AtMin += Tie(V, Min, Tolerance) ? W : 0;
            AtMax += Tie(V, Max, Tolerance) ? W : 0;
            Mean += W * X;
        }
        for (const auto& [V, W] : Values) {
            const double X = Tie(V, Observed, Tolerance) ? Observed : V;
            Var += W * (X - Mean) * (X - Mean);
        }
        EXPECT_EQ(T.Observed, Observed);
        if (WithMoments) {
            EXPECT_NEAR(T.Mean, Mean, 1e-12);
            EXPECT_NEAR(T.Sd, std::sqrt(Var), 1e-9);
        }
        if (!WithP) return;
        ASSERT_TRUE(T.PLessOrEqual && T.PEqualOrHigher && T.PTwoSided && T.PTwoSidedMin);
        // The sums of up to 8^6 probabilities in doubles, within 1e-10; one
        // placement weighs far more.
        EXPECT_NEAR(*T.PLessOrEqual, Le, 1e-10);
        EXPECT_NEAR(*T.PEqualOrHigher, Ge, 1e-10);
        EXPECT_NEAR(*T.PTwoSided, std::min(1.0, 2 * std::min(Le, Ge)), 1e-10);
        EXPECT_NEAR(*T.PTwoSidedMin, std::min(1.0, 2 * std::min(AtMin, AtMax)), 1e-10);
    }
};

// Rows of whole multiples of 10 (many placements tie exactly), of random reals,
// and one with an empty column.
std::vector<TExtMatrix> SmallMatrices(size_t S, size_t C)
{
    std::mt19937 Gen(static_cast<unsigned>(S * 100 + C));
    std::uniform_int_distribution<int> Tens(0, 4);
    std::uniform_real_distribution<double> Real(0.0, 1.0);
    TExtMatrix Whole(S, TExtVector(C)), Reals(S, TExtVector(C));
    for (size_t i = 0; i < S; ++i) {
        for (size_t k = 0; k < C; ++k) {
            Whole[i][k] = 10 * Tens(Gen);
            Reals[i][k] = Real(Gen);
        }
        Whole[i][i % C] += 10;  // no empty row
    }
    TExtMatrix Gap = Reals;
    for (TExtVector& Row : Gap) {
        Row[0] = 0;
        Row[C - 1] += 1;
    }
    return {Whole, Reals, Gap};
}

// Each pair's distribution against the weighted sum over every draw of both of
// its rows, each placed as a randomization places it.
TEST(ExactTests, PairsAgainstEveryPlacementOfBothRows)
{
    for (const TNullModel Model : Models)
        for (const size_t C : {1u, 2u, 3u, 4u, 7u})
            for (const TExtMatrix& M : SmallMatrices(3, C))
                // A pair's values come from its first row as observed, so the
                // last bits of exact ties differ from those of the placements.
                for (const double Tolerance : {1e-10, DefaultTieTolerance}) {
                    SCOPED_TRACE(NullModelName(Model) + " C " + std::to_string(C) + " tolerance " +
                                 std::to_string(Tolerance));
                    const TExactTests Exact = CalcExactTests(M, Model, Tolerance);
                    ASSERT_EQ(Exact.Pairs.size(), 3u);
                    for (const TExactPairTest& P : Exact.Pairs) {
                        TBrute Pianka{CalcNicheIndex({M[P.I], M[P.J]}).Pianka, {}};
                        TBrute Czekanowski{CalcNicheIndex({M[P.I], M[P.J]}).Czechanowski, {}};
                        for (const TDraw& A : Draws(Model, C))
                            for (const TDraw& B : Draws(Model, C)) {
                                const TNicheIndex V = CalcNicheIndex(
                                    {Placed(M[P.I], A.Mirrored, A.Shift), Placed(M[P.J], B.Mirrored, B.Shift)});
                                Pianka.Values.push_back({V.Pianka, A.Probability * B.Probability});
                                Czekanowski.Values.push_back({V.Czechanowski, A.Probability * B.Probability});
                            }
                        Pianka.Expect(P.Pianka, Tolerance);
                        Czekanowski.Expect(P.Czechanowski, Tolerance);
                    }
                }
}

// The mean indices against every draw of every row: the exact mean and SD from
// the pairs' distributions, and the enumeration's P-values, which compute each
// placement exactly as CalcNicheIndex computes the randomized matrix, so that
// they hold even without a tolerance.
TEST(ExactTests, MeanIndicesAgainstEveryPlacementOfAllRows)
{
    for (const TNullModel Model : Models)
        for (const auto& [S, C] : {std::pair<size_t, size_t>{3, 5}, {4, 4}, {5, 4}, {6, 3}})
            for (const TExtMatrix& M : SmallMatrices(S, C))
                for (const double Tolerance : {0.0, DefaultTieTolerance}) {
                    SCOPED_TRACE(NullModelName(Model) + " S " + std::to_string(S) + " tolerance " +
                                 std::to_string(Tolerance));
                    const TNicheIndex Observed = CalcNicheIndex(M);
                    TBrute Pianka{Observed.Pianka, {}}, Czekanowski{Observed.Czechanowski, {}};
                    const std::vector<TDraw> Row = Draws(Model, C);
                    std::vector<size_t> At(S, 0);
                    do {
                        TExtMatrix R(S);
                        double Probability = 1;
                        for (size_t i = 0; i < S; ++i) {
                            R[i] = Placed(M[i], Row[At[i]].Mirrored, Row[At[i]].Shift);
                            Probability *= Row[At[i]].Probability;
                        }
                        const TNicheIndex V = CalcNicheIndexChecked(R);
                        Pianka.Values.push_back({V.Pianka, Probability});
                        Czekanowski.Values.push_back({V.Czechanowski, Probability});
                        size_t i = S;
                        while (i > 0 && ++At[i - 1] == Row.size()) At[--i] = 0;
                        if (i == 0) break;
                    } while (true);

                    const TExactTests Exact = CalcExactTests(M, Model, Tolerance);
                    EXPECT_GT(Exact.Enumerated, 0u);
                    Pianka.Expect(Exact.Pianka, Tolerance, Tolerance == 0);
                    Czekanowski.Expect(Exact.Czechanowski, Tolerance, Tolerance == 0);
                    // Beyond the limit: the mean and SD alone.
                    const TExactTests Moments = CalcExactTests(M, Model, Tolerance, 100);
                    EXPECT_EQ(Moments.Enumerated, 0u);
                    EXPECT_FALSE(Moments.Pianka.PTwoSided.has_value());
                    EXPECT_EQ(Moments.Pianka.Mean, Exact.Pianka.Mean);
                    EXPECT_EQ(Moments.Czechanowski.Sd, Exact.Czechanowski.Sd);
                }
}

// 13 species: the exact mean and SD against a long run, within a few standard
// errors of the run's mean (SD / sqrt(N)) and of its SD (about SD / sqrt(2N)).
TEST(ExactTests, MeanIndicesAgainstALongRun)
{
    const TExtMatrix M = MatrixOf(QUARVEL_EXAMPLES "/InputData.txt");
    constexpr int32_t N = 20000;
    for (const TNullModel Model : Models) {
        SCOPED_TRACE(NullModelName(Model));
        TRunOptions Options;
        Options.Model = Model;
        const TAnalysisResult Run = RunOn(M, N, 7, Options);
        const TRunStats Stats = CalcRunStats(Run.Observed, SplitIndexes(Run.Randomized), DefaultTieTolerance);
        const TExactTests Exact = CalcExactTests(M, Model, DefaultTieTolerance);
        EXPECT_EQ(Exact.Enumerated, 0u);
        for (const auto& [Estimate, True] : {std::pair{&Stats.Pianka, &Exact.Pianka},
                                             {&Stats.Czechanowski, &Exact.Czechanowski}}) {
            EXPECT_EQ(True->Observed, Estimate->Observed);
            EXPECT_NEAR(Estimate->Mean, True->Mean, 4 * True->Sd / std::sqrt(N));
            EXPECT_NEAR(*Estimate->Sd, True->Sd, 5 * True->Sd / std::sqrt(2.0 * N));
            EXPECT_NEAR(*Estimate->Ses, *True->Ses, 0.05);
        }
    }
}

// A flat profile looks the same in every placement: its pairs never move, so
// both tails hold everything, the SD is 0 and there is no effect size, although
// 100 / 24 has no exact binary form and the sums run in other orders.
TEST(ExactTests, FlatProfileTiesEveryPlacement)
{
    TExtMatrix M = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    M.resize(3);
    M.push_back(TExtVector(24, TExt(100.0) / TExt(24)));
    for (const TNullModel Model : Models) {
        SCOPED_TRACE(NullModelName(Model));
        const TExactTests Exact = CalcExactTests(M, Model, DefaultTieTolerance, 0);
        size_t Flat = 0;
        for (const TExactPairTest& P : Exact.Pairs) {
            if (P.J != 3) continue;
            ++Flat;
            for (const TExactTest* T : {&P.Pianka, &P.Czechanowski}) {
                EXPECT_EQ(T->PLessOrEqual, 1.0);
                EXPECT_EQ(T->PEqualOrHigher, 1.0);
                EXPECT_EQ(T->PTwoSided, 1.0);
                EXPECT_EQ(T->PTwoSidedMin, 1.0);
                EXPECT_EQ(T->Sd, 0.0);
                EXPECT_EQ(T->Mean, T->Observed);
                EXPECT_FALSE(T->Ses.has_value());
            }
        }
        EXPECT_EQ(Flat, 3u);
    }
    // All rows flat: the mean indices never move either.
    const TExactTests Flat = CalcExactTests(TExtMatrix(3, TExtVector(24, TExt(100.0) / TExt(24))), TNullModel::Classic,
                                            DefaultTieTolerance);
    EXPECT_EQ(Flat.Pianka.Sd, 0.0);
    EXPECT_EQ(Flat.Czechanowski.PTwoSided, 1.0);
}

// Two species: the assemblage's test is the pair's. Kerinci zone 4's muntjac and
// tapir overlap as little as the null model allows (Pianka 0.1144): the lower
// tail holds 108 of the 50 x 50 weights of the relative placements.
TEST(ExactTests, TwoSpeciesAreTheirPairAndTheLowestValueHasItsWeight)
{
    const TExtMatrix Zone4 = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    const TExtMatrix M{Zone4[3], Zone4[4]};
    for (const TNullModel Model : Models) {
        SCOPED_TRACE(NullModelName(Model));
        const TExactTests Exact = CalcExactTests(M, Model, DefaultTieTolerance);
        ASSERT_EQ(Exact.Pairs.size(), 1u);
        for (const auto& [Mean, Pair] : {std::pair{&Exact.Pianka, &Exact.Pairs[0].Pianka},
                                         {&Exact.Czechanowski, &Exact.Pairs[0].Czechanowski}}) {
            EXPECT_EQ(Mean->PLessOrEqual, Pair->PLessOrEqual);
            EXPECT_EQ(Mean->PEqualOrHigher, Pair->PEqualOrHigher);
            EXPECT_EQ(Mean->PTwoSidedMin, Pair->PTwoSidedMin);
            EXPECT_NEAR(Mean->Mean, Pair->Mean, 1e-15);
            EXPECT_NEAR(Mean->Sd, Pair->Sd, 1e-15);
        }
    }
    const TExactTest& Pianka = CalcExactTests(M, TNullModel::Classic, DefaultTieTolerance).Pianka;
    EXPECT_NEAR(Pianka.Observed, 0.1144, 5e-5);
    EXPECT_EQ(Pianka.PLessOrEqual, 108.0 / 2500);
    EXPECT_EQ(Pianka.PEqualOrHigher, 1.0);
    EXPECT_EQ(Pianka.PTwoSided, 216.0 / 2500);
}

// What ties and what does not, at the default and without a tolerance.
TEST(ExactTests, TieRule)
{
    const struct {
        double X, Observed;
        bool Default, Exact;
    } Cases[] = {
        {0.1144 + 3e-8, 0.1144, true, false},       // a near-tie of values written with 6 decimals
        {0.5 - 4e-7, 0.5, true, false},             //
        {-1.4e-16, 1.4e-16, true, false},           // Czekanowski's 0 of rows that never meet
        {0.5, 0.5, true, true},                     //
        {0.123457, 0.123456, false, false},         // a unit apart in the 6th significant digit
        {0.999998, 0.999999, false, false},         //
        {9.99999e-3, 9.99998e-3, false, false},     //
        {2.00001e-8, 2e-8, false, false},           // still relative above the floor of 1e-8
        {1.23457e-10, 1.23456e-10, true, false},    // below it, 1e-14 apart at most
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.X) + " " + std::to_string(Case.Observed));
        EXPECT_EQ(IsTie(Case.X, Case.Observed, TieBound(Case.Observed, DefaultTieTolerance)), Case.Default);
        EXPECT_EQ(IsTie(Case.X, Case.Observed, TieBound(Case.Observed, 0)), Case.Exact);
        TPosResCount Count;
        TallyTied(Case.X, Case.Observed, TieBound(Case.Observed, DefaultTieTolerance), Count);
        EXPECT_EQ(Count.Equal, Case.Default ? 1u : 0u);
        EXPECT_EQ(Count.Less + Count.Equal + Count.Higher, 1u);
    }
}

// Kerinci zone 4 as written with 6 decimals and as made from the camera-trap
// records in full precision (100 x records in the hour / records, as R's
// activity_matrix() makes it): the same exact P for every pair and index. With
// no tolerance the 6 decimals split ties, so the fixture shows the fault.
TEST(ExactTests, SixDecimalsGiveTheExactPOfFullPrecision)
{
    std::ifstream Records(QUARVEL_EXAMPLES "/../r/inst/extdata/kerinci_records.csv");
    ASSERT_TRUE(Records) << "kerinci_records.csv";
    std::map<std::string, std::vector<int>> Counts;
    std::string Line;
    std::getline(Records, Line);
    while (std::getline(Records, Line)) {
        // 4,"tiger",0.175
        const size_t A = Line.find(','), B = Line.rfind(',');
        if (Line.substr(0, A) != "4") continue;
        const std::string Species = Line.substr(A + 2, B - A - 3);
        auto Hour = static_cast<size_t>(std::floor(24 * std::stod(Line.substr(B + 1))));
        if (Hour >= 24) Hour = 0;
        std::vector<int>& Row = Counts[Species];
        Row.resize(24);
        ++Row[Hour];
    }
    TExtMatrix Full;
    for (const auto& [Species, Row] : Counts) {  // in name order, as the file
        int Records = 0;
        for (const int K : Row) Records += K;
        if (Records < 20) continue;
        TExtVector& Out = Full.emplace_back();
        for (const int K : Row) Out.push_back(100.0 * K / Records);
    }
    const TExtMatrix Six = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    ASSERT_EQ(Full.size(), Six.size());

    const auto PValues = [](const TExactTests& E) {
        std::vector<std::optional<double>> P;
        for (const TExactPairTest& Pair : E.Pairs)
            for (const TExactTest* T : {&Pair.Pianka, &Pair.Czechanowski})
                for (const auto& V : {T->PLessOrEqual, T->PEqualOrHigher, T->PTwoSided, T->PTwoSidedMin})
                    P.push_back(V);
        return P;
    };
    // The pairs' tests only: all six rows' placements are the test below's.
    TExactOptions PairsOnly;
    PairsOnly.EnumerationLimit = 0;
    for (const TNullModel Model : Models) {
        SCOPED_TRACE(NullModelName(Model));
        EXPECT_EQ(PValues(CalcExactTests(Six, Model, DefaultTieTolerance, PairsOnly)),
                  PValues(CalcExactTests(Full, Model, DefaultTieTolerance, PairsOnly)));
        EXPECT_NE(PValues(CalcExactTests(Six, Model, 0)), PValues(CalcExactTests(Full, Model, 0)));
    }
}

// Holm and Benjamini-Hochberg adjust the exact two-sided P over the pairs of
// each index. With 24 intervals no pair of Kerinci zone 4 can come below 0.0416,
// so none can pass Holm over its 15 pairs: the smallest adjusted P is at least
// 15 times that.
TEST(ExactTests, AdjustedPValuesOfTheExactTests)
{
    const TExtMatrix M = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    TPairTestSink Sink;
    TRunHooks Hooks;
    Hooks.Sink = &Sink;
    RunOn(M, 50, 0, {}, Hooks);
    const TExactTests Exact = CalcExactTests(M, TNullModel::Classic, DefaultTieTolerance);
    const std::vector<TPairStats> Stats = CalcPairStats(Sink.Results(), 50, Exact);
    ASSERT_EQ(Stats.size(), 15u);
    for (TPairIndexStats TPairStats::*Index : {&TPairStats::Pianka, &TPairStats::Czechanowski}) {
        std::vector<double> P, Holm, BH;
        double Smallest = 1, SmallestHolm = 1;
        for (const TPairStats& S : Stats) {
            P.push_back(*(S.*Index).Exact.PTwoSided);
            Holm.push_back((S.*Index).ExactPTwoSidedHolm);
            BH.push_back((S.*Index).ExactPTwoSidedBH);
            Smallest = std::min(Smallest, *(S.*Index).Exact.PTwoSidedMin);
            SmallestHolm = std::min(SmallestHolm, (S.*Index).ExactPTwoSidedHolm);
        }
        EXPECT_EQ(Holm, HolmAdjusted(P));
        EXPECT_EQ(BH, BenjaminiHochbergAdjusted(P));
        EXPECT_GE(Smallest, 0.04);
        EXPECT_GE(SmallestHolm, 15 * Smallest);
    }
    EXPECT_THROW(CalcPairStats(Sink.Results(), 50, CalcExactTests({M[0], M[1]}, TNullModel::Classic, 0)),
                 EQuarvelError);
}

}  // namespace

// The enumeration's value of a placement is the very value of a randomization
// whose rows stand in those states; its counts the same on any thread count,
// and the limit is one of placements, moved by the length of the day.
TEST(ExactTests, EnumerationHasTheRandomizationsValuesOnEveryThreadCount)
{
    // An instrumented build enumerates the six rows at 12 intervals, 64 times
    // fewer placements than at 24, along the same code.
    TExtMatrix Six = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
#ifdef QUARVEL_INSTRUMENTED
    for (TExtVector& Row : Six) {
        for (size_t k = 0; k < 12; ++k) Row[k] = Row[2 * k] + Row[2 * k + 1];
        Row.resize(12);
    }
#endif
    for (const TNullModel Model : Models) {
        SCOPED_TRACE(NullModelName(Model));
        const TPlacements P = NullPlacements(Model, Six[0].size());
        const TJointPlacements All(Six, P);
        struct TStates : TRandomizationSink {
            std::vector<std::vector<TRowState>> Of;
            void Start(const TExtMatrix&, int32_t) override {}
            void Add(const TRandomization& R) override { Of.emplace_back(R.States(), R.States() + 6); }
        } Sink;
        TRunOptions Options;
        Options.Model = Model;
        TRunHooks Hooks;
        Hooks.Sink = &Sink;
        const TAnalysisResult Run = RunOn(Six, 2000, 11, Options, Hooks);
        for (size_t t = 0; t < Sink.Of.size(); ++t) {
            std::vector<size_t> Slots;
            for (const TRowState& State : Sink.Of[t]) Slots.push_back(StateIndex(State, P.C));
            const TNicheIndex V = All.Indices(Slots.data());
            ASSERT_EQ(V.Pianka, Run.Randomized[t].Pianka) << t;
            ASSERT_EQ(V.Czechanowski, Run.Randomized[t].Czechanowski) << t;
        }
        const std::vector<size_t> Observed(6, 0);
        EXPECT_EQ(All.Indices(Observed.data()).Pianka, Run.Observed.Pianka);

        TExactOptions One, Three;
        Three.Threads = 3;
        const TExactTests A = CalcExactTests(Six, Model, DefaultTieTolerance, One);
        const TExactTests B = CalcExactTests(Six, Model, DefaultTieTolerance, Three);
        EXPECT_EQ(A.Enumerated, JointPlacementCount(6, Six[0].size(), Model));
        for (const auto& [X, Y] : {std::pair{&A.Pianka, &B.Pianka}, {&A.Czechanowski, &B.Czechanowski}}) {
            ASSERT_TRUE(X->PTwoSided.has_value());
            EXPECT_EQ(X->PLessOrEqual, Y->PLessOrEqual);
            EXPECT_EQ(X->PEqualOrHigher, Y->PEqualOrHigher);
            EXPECT_EQ(X->PTwoSidedMin, Y->PTwoSidedMin);
        }
    }
    // Seven species at 24 intervals are beyond the limit, at 12 within it.
    TExtMatrix Seven = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    Seven.push_back(Seven[0]);
    std::rotate(Seven[6].begin(), Seven[6].begin() + 5, Seven[6].end());
    TExactOptions Quick;
    Quick.Threads = 4;
    EXPECT_EQ(CalcExactTests(Seven, TNullModel::Classic, DefaultTieTolerance, Quick).Enumerated, 0u);
    TExtMatrix Half(7, TExtVector(12));
    for (size_t i = 0; i < 7; ++i)
        for (size_t k = 0; k < 24; ++k) Half[i][k / 2] += Seven[i][k];
    const TExactTests H = CalcExactTests(Half, TNullModel::Classic, DefaultTieTolerance, Quick);
    EXPECT_EQ(H.Enumerated, JointPlacementCount(7, 12, TNullModel::Classic));
    EXPECT_TRUE(H.Pianka.PTwoSided.has_value());
}

// The host's poll is heard while the tests compute, and ends them when it throws.
TEST(ExactTests, PollEndsTheEnumeration)
{
    const TExtMatrix Six = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    int Polls = 0;
    TExactOptions Options;
    Options.Threads = 2;
    Options.Poll = [&Polls] {
        if (++Polls == 2) throw EQuarvelError("interrupted");
    };
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_THROW(CalcExactTests(Six, TNullModel::Classic, DefaultTieTolerance, Options), EQuarvelError);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_EQ(Polls, 2);
}

// And within one pair of long rows, whose states alone take seconds: two
// species at 40 000 intervals.
TEST(ExactTests, PollEndsTheTestOfOnePair)
{
    TExtMatrix Long(2, TExtVector(40000));
    for (size_t k = 0; k < Long[0].size(); ++k) {
        Long[0][k] = 1 + k % 7;
        Long[1][k] = 1 + k % 11;
    }
    int Polls = 0;
    TExactOptions Options;
    Options.Poll = [&Polls] {
        if (++Polls == 2) throw EQuarvelError("interrupted");
    };
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_THROW(CalcExactTests(Long, TNullModel::Classic, DefaultTieTolerance, Options), EQuarvelError);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_EQ(Polls, 2);
}
