#include "engine/NicheIndex.h"
#include "stats/PairTests.h"
#include "stats/ReportFiles.h"
#include "tests/RunFixture.h"
#include "engine/Shuffle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TNicheIndex TwoRowIndex(const TExtMatrix& M, size_t I, size_t J) { return CalcNicheIndex({M[I], M[J]}); }

void ExpectCount(const TPosResCount& Got, const TPosResCount& Want)
{
    EXPECT_EQ(Got.Less, Want.Less);
    EXPECT_EQ(Got.Equal, Want.Equal);
    EXPECT_EQ(Got.Higher, Want.Higher);
}

// The mean of a two-row matrix is its single pair term, rounded once: the pair
// terms must be those bits, on a real matrix and its randomizations.
TEST(PairTests, PairTermsAreTheIndicesOfTheTwoRows)
{
    TExtMatrix M, R;
    LoadMatrix(QUARVEL_EXAMPLES "/InputData.txt", M);
    TRandomSource Source;
    for (int t = 0; t < 20; ++t) {
        const TExtMatrix& Subject = t == 0 ? M : R;
        const std::vector<TNicheIndex> Terms = CalcPairTerms(Subject);
        ASSERT_EQ(Terms.size(), 13u * 12u / 2u);
        size_t p = 0;
        for (size_t i = 0; i < 13; ++i)
            for (size_t j = i + 1; j < 13; ++j, ++p) {
                const TNicheIndex Want = TwoRowIndex(Subject, i, j);
                EXPECT_EQ(Terms[p].Pianka, Want.Pianka) << i << " " << j;
                EXPECT_EQ(Terms[p].Czechanowski, Want.Czechanowski) << i << " " << j;
            }
        ShuffleMat(M, R, Source);
    }
}

// Tallies each pair's own two-row indices beside the sink under test.
class TCheckedSink : public TRandomizationSink {
public:
    TPairTestSink Tested;
    std::vector<TNicheIndex> Observed;
    std::vector<TResCount> Counts;
    std::vector<std::vector<TNicheIndex>> Values;  // of each pair, in order

    void Start(const TExtMatrix& M, int32_t N) override
    {
        Tested.Start(M, N);
        Observed.clear();
        for (size_t i = 0; i < M.size(); ++i)
            for (size_t j = i + 1; j < M.size(); ++j) Observed.push_back(TwoRowIndex(M, i, j));
        Counts.assign(Observed.size(), {});
        Values.assign(Observed.size(), {});
    }
    void Add(const TRandomization& Randomized) override
    {
        Tested.Add(Randomized);
        const TExtMatrix& R = Randomized.Matrix();
        size_t p = 0;
        for (size_t i = 0; i < R.size(); ++i)
            for (size_t j = i + 1; j < R.size(); ++j, ++p) {
                const TNicheIndex V = TwoRowIndex(R, i, j);
                Tally(V.Pianka, Observed[p].Pianka, Counts[p].Pianka);
                Tally(V.Czechanowski, Observed[p].Czechanowski, Counts[p].Czechanowski);
                Values[p].push_back(V);
            }
    }

private:
    // Within a relative 1e-6 (the default) of the observed value, or 1e-14 near 0, is a tie.
    static void Tally(double V, double O, TPosResCount& C)
    {
        ++(std::fabs(V - O) <= 1e-6 * std::max(std::fabs(O), 1e-8) ? C.Equal : V < O ? C.Less : C.Higher);
    }
};

// Mean and sample standard deviation by two passes over the kept values.
std::pair<double, double> MeanAndSd(const std::vector<double>& X)
{
    double Mean = 0, SumSq = 0;
    for (const double V : X) Mean += V / static_cast<double>(X.size());
    for (const double V : X) SumSq += (V - Mean) * (V - Mean);
    return {Mean, std::sqrt(SumSq / static_cast<double>(X.size() - 1))};
}

TEST(PairTests, CountsOfARunMatchAnIndependentTallyAndAddUpToN)
{
    TCheckedSink Sink;
    TRunHooks Hooks;
    Hooks.Sink = &Sink;
    const TExtMatrix M = MatrixOf(QUARVEL_EXAMPLES "/kerinci_zone4.txt");
    RunOn(M, 300, 0, {}, Hooks);

    const std::vector<TPairResult>& Pairs = Sink.Tested.Results();
    ASSERT_EQ(Pairs.size(), 15u);
    EXPECT_EQ(Sink.Tested.Iterations(), 300);
    for (size_t p = 0; p < Pairs.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Pairs[p].Observed.Pianka, Sink.Observed[p].Pianka);
        EXPECT_EQ(Pairs[p].Observed.Czechanowski, Sink.Observed[p].Czechanowski);
        ExpectCount(Pairs[p].Count.Pianka, Sink.Counts[p].Pianka);
        ExpectCount(Pairs[p].Count.Czechanowski, Sink.Counts[p].Czechanowski);
        for (const TPosResCount& C : {Pairs[p].Count.Pianka, Pairs[p].Count.Czechanowski})
            EXPECT_EQ(C.Less + C.Equal + C.Higher, 300u);
    }

    // Each pair's null mean and spread, accumulated on the fly, against the
    // values kept; the adjusted P-values of every pair bound each other.
    const std::vector<TPairStats> Stats =
        CalcPairStats(Pairs, 300, CalcExactTests(M, TNullModel::Classic, DefaultTieTolerance));
    for (size_t p = 0; p < Pairs.size(); ++p) {
        SCOPED_TRACE(p);
        for (const bool IsPianka : {true, false}) {
            std::vector<double> X;
            for (const TNicheIndex& V : Sink.Values[p]) X.push_back(IsPianka ? V.Pianka : V.Czechanowski);
            const auto [Mean, Sd] = MeanAndSd(X);
            const TPairIndexStats& S = IsPianka ? Stats[p].Pianka : Stats[p].Czechanowski;
            EXPECT_NEAR(S.Mean, Mean, 1e-14);
            ASSERT_TRUE(S.Sd.has_value());
            EXPECT_NEAR(*S.Sd, Sd, 1e-14);
            if (Sd > 0) {
                EXPECT_NEAR(*S.Ses, (S.Observed - Mean) / Sd, 1e-9);
            }
            EXPECT_GE(S.PTwoSidedHolm, S.PTwoSidedBH);
            EXPECT_GE(S.PTwoSidedBH, S.PTwoSided);
        }
    }
    EXPECT_EQ(Pairs[14].I, 4u);
    EXPECT_EQ(Pairs[14].J, 5u);
}

// Species a and b are each active in one interval of four, apart; c is active
// all day. Pairs with c never change under rotation or mirroring (Pianka
// 2500/5000 = 0.5, Czekanowski 1 - 150/200 = 0.25: all ties). Pair (a, b) is 0
// for both indices and turns 1 when a randomization puts a and b in the same
// interval; it is the only pair that moves, so its tallies are the run's.
// From seed 0, the draws put a and b together in one randomization of eight.
TEST(PairTests, PairFileOfThreeSpeciesByHand)
{
    const TempFolder Folder;
    WriteFile(Folder / "in.txt", "Species\t1\t2\t3\t4\r\n100\t0\t0\t0\r\n0\t100\t0\t0\r\n25\t25\t25\t25");
    TPairTestSink Sink;
    Sink.Names = {"a", "b", "c"};
    TRunHooks Hooks;
    Hooks.Sink = &Sink;
    const TExtMatrix M = MatrixOf((Folder / "in.txt").string());
    const TAnalysisResult Run = RunOn(M, 8, 0, {}, Hooks);

    ExpectCount(Sink.Results()[0].Count.Pianka, Run.Counts.Pianka);
    ExpectCount(Sink.Results()[0].Count.Czechanowski, Run.Counts.Czechanowski);
    // Pair (a, b): seven 0s and one 1, mean 1/8, SD sqrt((7 / 64 + 49 / 64) / 7) =
    // sqrt(1/8), SES -1/8 / sqrt(1/8) = -sqrt(1/8) (the quotient of the rounded SD
    // comes out one unit lower in the last digit); P lower (7 + 1) / 9, upper
    // (7 + 1 + 1) / 9 = 1, two-sided min(1, 16 / 9) = 1. The other pairs never
    // move: SD 0, no SES, every P 1; adjusting three 1s gives 1s.
    //
    // Exactly, under classic with C = 4, each row takes shift 0 with 2/10 and the
    // others with 1/10 in either orientation: a's 1 lands in the four
    // intervals with 0.3, 0.2, 0.2, 0.3, b's with 0.2, 0.3, 0.3, 0.2, together
    // with 0.24. So the pair is 1 with 0.24 and 0 with 0.76: mean 0.24, SD
    // sqrt(0.24 x 0.76) = 0.4270831300812525 (the 80-bit mean of 0.24 leaves it a
    // unit lower in the last digit), SES -0.24 / SD, P(T <= 0) 0.76,
    // P(T >= 0) 1, two-sided 1, and the smallest two-sided P any value could
    // have 2 x 0.24 = 0.48.
    const std::vector<TPairStats> Stats =
        CalcPairStats(Sink.Results(), 8, CalcExactTests(M, TNullModel::Classic, DefaultTieTolerance));
    const std::string AB = "\t0\t7\t1\t0.875\t1\t0.125\t0.3535533905932738\t-0.35355339059327373\t0.8888888888888888\t1\t1\t1\t1";
    const std::string Tied = "\t0\t8\t0\t1\t1\t0.5\t0\tNA\t1\t1\t1\t1\t1\t0\t8\t0\t1\t1\t0.25\t0\tNA\t1\t1\t1\t1\t1";
    const std::string ExactAB = "\t0.24\t0.4270831300812524\t-0.5619514869490164\t0.76\t1\t1\t0.48\t1\t1";
    const std::string ExactTied = "\t0.5\t0\tNA\t1\t1\t1\t1\t1\t1\t0.25\t0\tNA\t1\t1\t1\t1\t1\t1";
    std::string Header;
    for (const char* Index : {"Pianka", "Czekanowski"})
        for (const char* Column : {"Less", "Equal", "Higher", "PLessOrEqual", "PEqualOrHigher", "Mean", "SD", "SES",
                                   "PLower", "PUpper", "PTwoSided", "PTwoSidedHolm", "PTwoSidedBH"})
            Header += std::string("\t") + Index + Column;
    for (const char* Index : {"Pianka", "Czekanowski"})
        for (const char* Column : {"ExactMean", "ExactSD", "ExactSES", "ExactPLessOrEqual", "ExactPEqualOrHigher",
                                   "ExactPTwoSided", "ExactPTwoSidedMin", "ExactPTwoSidedHolm", "ExactPTwoSidedBH"})
            Header += std::string("\t") + Index + Column;
    // The table of one run, as quarvel-cli writes it: CR LF before each row.
    const auto Table = [&](const std::vector<std::string>& Names) {
        std::string Text = PairsFileHeader(false);
        for (const TPairStats& P : Stats) Text += "\r\n" + PairsFileLine({nullptr, P, Names});
        return Text;
    };
    EXPECT_EQ(Table(Sink.Names),
              "Species1\tSpecies2\tPianka\tCzekanowski" + Header +
              "\r\na\tb\t0\t0" + AB + AB + ExactAB + ExactAB +
              "\r\na\tc\t0.5\t0.25" + Tied + ExactTied +
              "\r\nb\tc\t0.5\t0.25" + Tied + ExactTied);
    EXPECT_NE(Table({}).find("\r\n2\t3\t0.5\t0.25\t"), std::string::npos);
    // A batch's table: the group's column first.
    const std::string Group = "site 1";
    EXPECT_EQ(PairsFileHeader(true), "Group\t" + PairsFileHeader(false));
    EXPECT_EQ(PairsFileLine({&Group, Stats[1], Sink.Names}), "site 1\ta\tc\t0.5\t0.25" + Tied + ExactTied);
}

TEST(PairTests, NamesFile)
{
    const TempFolder Folder;
    const struct {
        const char* Text;
        std::vector<std::string> Names;
    } Good[] = {
        {"agouti\nrat\n", {"agouti", "rat"}},
        {"agouti\r\nrat", {"agouti", "rat"}},
        {"\xEF\xBB\xBF" "agouti\r\nred brocket\r\n", {"agouti", "red brocket"}},
    };
    for (const auto& Case : Good) {
        WriteFile(Folder / "n.txt", Case.Text);
        EXPECT_EQ(ReadSpeciesNames((Folder / "n.txt").string()), Case.Names) << Case.Text;
    }

    const struct {
        const char* Text;
        const char* Error;
    } Bad[] = {
        {"agouti\n\nrat\n", "line 2: the name is empty"},
        {"agouti\trat\n", "line 1: the name holds a control character"},
        {"", "line 1: the name is empty"},
    };
    for (const auto& Case : Bad) {
        WriteFile(Folder / "n.txt", Case.Text);
        const std::string Error = ErrorOf([&] { ReadSpeciesNames((Folder / "n.txt").string()); });
        EXPECT_TRUE(Error.ends_with(Case.Error)) << Error;
    }
    EXPECT_THROW(ReadSpeciesNames((Folder / "missing.txt").string()), EQuarvelError);

    TPairTestSink Sink;
    Sink.Names = {"a", "b"};
    EXPECT_EQ(ErrorOf([&] { Sink.Start({{1, 2}, {2, 1}, {3, 3}}, 10); }),
              "The names file holds 2 names; the matrix has 3 species");
}

}  // namespace
