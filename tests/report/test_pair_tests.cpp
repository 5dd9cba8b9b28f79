#include "NicheIndex.h"
#include "PairTests.h"
#include "ReportFiles.h"
#include "../RunFixture.h"
#include "Shuffle.h"

#include <gtest/gtest.h>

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
    SetRandomSeed(0);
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
        ShuffleMat(M, R);
    }
}

// Tallies each pair's own two-row indices beside the sink under test.
class TCheckedSink : public TRandomizationSink {
public:
    TPairTestSink Tested;
    std::vector<TNicheIndex> Observed;
    std::vector<TResCount> Counts;

    void Start(const TExtMatrix& M, int32_t N) override
    {
        Tested.Start(M, N);
        Observed.clear();
        for (size_t i = 0; i < M.size(); ++i)
            for (size_t j = i + 1; j < M.size(); ++j) Observed.push_back(TwoRowIndex(M, i, j));
        Counts.assign(Observed.size(), {});
    }
    TPairTally* PairTally() override { return Tested.PairTally(); }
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
            }
    }

private:
    static void Tally(double V, double O, TPosResCount& C) { ++(V < O ? C.Less : V == O ? C.Equal : C.Higher); }
};

void ExpectIndependentTally(int32_t N, size_t TableMemory)
{
    const TempFolder Folder;
    TTestRun Run(QUARVEL_EXAMPLES "/kerinci_zone4.txt", (Folder / "out.txt").string(), N);
    Run.TableMemory = TableMemory;
    TCheckedSink Sink;
    Run.RandomizationSink = &Sink;
    Run.BtnRunClick();

    const std::vector<TPairResult>& Pairs = Sink.Tested.Results();
    ASSERT_EQ(Pairs.size(), 15u);
    EXPECT_EQ(Sink.Tested.Iterations(), N);
    for (size_t p = 0; p < Pairs.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Pairs[p].Observed.Pianka, Sink.Observed[p].Pianka);
        EXPECT_EQ(Pairs[p].Observed.Czechanowski, Sink.Observed[p].Czechanowski);
        ExpectCount(Pairs[p].Count.Pianka, Sink.Counts[p].Pianka);
        ExpectCount(Pairs[p].Count.Czechanowski, Sink.Counts[p].Czechanowski);
        for (const TPosResCount& C : {Pairs[p].Count.Pianka, Pairs[p].Count.Czechanowski})
            EXPECT_EQ(C.Less + C.Equal + C.Higher, static_cast<uint32_t>(N));
    }
    EXPECT_EQ(Pairs[14].I, 4u);
    EXPECT_EQ(Pairs[14].J, 5u);
}

// With 300 randomizations the run computes every matrix directly; with 5000
// the pairs' tallies come from the outcomes stored in the tables, for every
// pair or for some.
TEST(PairTests, CountsOfARunMatchAnIndependentTallyAndAddUpToN)
{
    for (const auto& [N, TableMemory] : {std::pair{300, DefaultTableMemory}, {5000, DefaultTableMemory},
                                         {5000, 5 * PairTableBytes(24)}}) {
        SCOPED_TRACE(std::to_string(N) + " randomizations, " + std::to_string(TableMemory) + " bytes of tables");
        ExpectIndependentTally(N, TableMemory);
    }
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
    SetRandomSeed(0);
    TTestRun Run((Folder / "in.txt").string(), (Folder / "out.txt").string(), 8);
    TPairTestSink Sink;
    Sink.Names = {"a", "b", "c"};
    Run.RandomizationSink = &Sink;
    Run.BtnRunClick();

    ExpectCount(Sink.Results()[0].Count.Pianka, Run.ResCount.Pianka);
    ExpectCount(Sink.Results()[0].Count.Czechanowski, Run.ResCount.Czechanowski);
    EXPECT_EQ(PairsFileText(Sink.Results(), 8, Sink.Names),
              "Species1\tSpecies2\tPianka\tCzechanowski"
              "\tPiankaLess\tPiankaEqual\tPiankaHigher\tPiankaPLessOrEqual\tPiankaPEqualOrHigher"
              "\tCzechanowskiLess\tCzechanowskiEqual\tCzechanowskiHigher"
              "\tCzechanowskiPLessOrEqual\tCzechanowskiPEqualOrHigher"
              "\r\na\tb\t0\t0\t0\t7\t1\t0.875\t1\t0\t7\t1\t0.875\t1"
              "\r\na\tc\t0.5\t0.25\t0\t8\t0\t1\t1\t0\t8\t0\t1\t1"
              "\r\nb\tc\t0.5\t0.25\t0\t8\t0\t1\t1\t0\t8\t0\t1\t1");
    EXPECT_NE(PairsFileText(Sink.Results(), 8, {}).find("\r\n2\t3\t0.5\t0.25\t"), std::string::npos);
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
