// A run gives the same bytes, the same records and the same errors for any
// number of threads, and the same bits as a plain loop over the checked kernel.
#include "PairTests.h"
#include "RunFixture.h"
#include "Summary.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace {

// Records what a run hands its sink; may fail on a chosen Add.
class TRecordingSink : public TRandomizationSink {
public:
    int Starts = 0;
    TExtMatrix Started;
    std::vector<TExtMatrix> Added;
    std::vector<TNicheIndex> AddedTerms;  // the pair terms of each, one after another
    bool AllOnCallingThread = true;
    size_t FailAtAdd = SIZE_MAX;

    TPairTestSink Pairs;  // the pair test, made in the same pass

    void Start(const TExtMatrix& Observed, int32_t N) override
    {
        ++Starts;
        Started = Observed;
        Pairs.Start(Observed, N);
    }
    void Add(const TRandomization& Randomized) override
    {
        if (Added.size() == FailAtAdd) throw EQuarvelError("Sink full");
        AllOnCallingThread = AllOnCallingThread && std::this_thread::get_id() == CallingThread;
        Added.push_back(Randomized.Matrix());
        std::vector<TNicheIndex> Terms;
        Randomized.PairTerms(Terms);
        AddedTerms.insert(AddedTerms.end(), Terms.begin(), Terms.end());
        Pairs.Add(Randomized);
    }

private:
    std::thread::id CallingThread = std::this_thread::get_id();
};

// Everything a run leaves behind.
struct TRunRecord {
    std::string Error, Summary;
    std::vector<TNicheIndex> RandIndexes;
    TResCount Counts{};
    uint32_t SeedAfter = 0;
    TRecordingSink Sink;
};

// How a run may compute its indices: the direct kernel (no table memory),
// tables for a few pairs and the rest direct, or the default budget.
struct TEngineCase {
    const char* Name;
    size_t TableMemory;
};
const TEngineCase Engines[] = {
    {"direct", 0},
    {"tables for some pairs", 3 * PairTableBytes(24) + 3 * PairTableBytes(6)},
    {"default table memory", DefaultTableMemory},
};

TRunRecord RunWith(unsigned Threads, const std::string& Input, int N, uint32_t Seed, size_t FailAtAdd = SIZE_MAX,
                   size_t TableMemory = DefaultTableMemory)
{
    TRunRecord Rec;
    Rec.Sink.FailAtAdd = FailAtAdd;
    TRunHooks Hooks;
    Hooks.Sink = &Rec.Sink;
    try {
        const TAnalysisResult Run =
            RunOn(MatrixOf(Input), N, Seed, {.Threads = Threads, .TableMemory = TableMemory}, Hooks, &Rec.SeedAfter);
        Rec.Summary = BuildSummary(Run.Observed, Run.Counts, ".");
        Rec.RandIndexes = Run.Randomized;
        Rec.Counts = Run.Counts;
    } catch (const EQuarvelError& Error) {
        Rec.Error = Error.what();
    }
    return Rec;
}

bool SameBits(const std::vector<TNicheIndex>& A, const std::vector<TNicheIndex>& B)
{
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof A[0]) == 0);
}

void ExpectSameRun(const TRunRecord& Got, const TRunRecord& Want)
{
    EXPECT_EQ(Got.Error, Want.Error);
    EXPECT_EQ(Got.Summary, Want.Summary);
    EXPECT_TRUE(SameBits(Got.RandIndexes, Want.RandIndexes));
    EXPECT_EQ(std::memcmp(&Got.Counts, &Want.Counts, sizeof Got.Counts), 0);
    EXPECT_EQ(Got.SeedAfter, Want.SeedAfter);
    EXPECT_EQ(Got.Sink.Starts, 1);
    EXPECT_TRUE(Got.Sink.Started == Want.Sink.Started);
    EXPECT_TRUE(Got.Sink.Added == Want.Sink.Added);  // by value: padding bytes carry nothing
    EXPECT_TRUE(SameBits(Got.Sink.AddedTerms, Want.Sink.AddedTerms));
    EXPECT_TRUE(Got.Sink.AllOnCallingThread);
    // The pair test is complete only after a whole run.
    if (!Want.Error.empty()) return;
    const std::vector<TPairResult>&GotPairs = Got.Sink.Pairs.Results(), &WantPairs = Want.Sink.Pairs.Results();
    ASSERT_EQ(GotPairs.size(), WantPairs.size());
    for (size_t p = 0; p < GotPairs.size(); ++p) {
        const TPairResult &G = GotPairs[p], &W = WantPairs[p];
        EXPECT_EQ(std::memcmp(&G.Count, &W.Count, sizeof G.Count), 0) << "pair " << p;
        for (const auto Moments : {&TPairResult::Pianka, &TPairResult::Czechanowski}) {
            EXPECT_EQ((G.*Moments).Mean(), (W.*Moments).Mean()) << "pair " << p;
            EXPECT_EQ((G.*Moments).SumSqDevFromMean(), (W.*Moments).SumSqDevFromMean()) << "pair " << p;
        }
    }
}

std::string WriteMatrix(const std::string& Name, const TExtMatrix& M)
{
    static const TempFolder Folder;
    return Folder.Write(Name, MatrixText(M));
}

TExtMatrix RandomPercentMatrix(size_t S, size_t C, uint64_t Seed)
{
    std::mt19937_64 Gen(Seed);
    std::uniform_int_distribution<int> Value(0, 40);
    TExtMatrix M(S, TExtVector(C));
    for (TExtVector& Row : M)
        for (long double& Cell : Row) Cell = Value(Gen) / 4.0L;  // quarters: exact in the file, ties likely
    return M;
}

// Every engine and thread count against one thread of the direct kernel.
void ExpectSameForEveryEngine(const TRunRecord& Want, const std::string& Input, int N, uint32_t Seed,
                              size_t FailAtAdd = SIZE_MAX)
{
    for (const TEngineCase& Engine : Engines)
        for (unsigned Threads : {1u, 2u, 5u}) {
            SCOPED_TRACE(std::string(Engine.Name) + ", " + std::to_string(Threads) + " threads");
            ExpectSameRun(RunWith(Threads, Input, N, Seed, FailAtAdd, Engine.TableMemory), Want);
        }
}

TEST(RunThreads, SameResultsForAnyThreadCountAndEngine)
{
    // Many blocks of randomizations per run, whatever the block size; with 6
    // intervals, 1000 randomizations are enough for the tables to pay.
    for (const size_t C : {24u, 6u}) {
        SCOPED_TRACE(std::to_string(C) + " intervals");
        const std::string Input = WriteMatrix("threads-ok-" + std::to_string(C) + ".txt", RandomPercentMatrix(12, C, 7));
        const TRunRecord One = RunWith(1, Input, 1000, 12345, SIZE_MAX, 0);
        ASSERT_EQ(One.Error, "");
        ASSERT_EQ(One.Sink.Added.size(), 1000u);
        ExpectSameForEveryEngine(One, Input, 1000, 12345);

        // The bits of a plain loop over the checked kernel, from the same seed.
        TExtMatrix M, R;
        LoadMatrix(Input, M);
        EXPECT_TRUE(One.Sink.Started == M);
        TRandomSource Source{12345};
        std::vector<TNicheIndex> Plain;
        for (int t = 0; t < 1000; ++t) {
            ShuffleMat(M, R, Source);
            Plain.push_back(CalcNicheIndexChecked(R));
        }
        EXPECT_TRUE(SameBits(One.RandIndexes, Plain));
    }
}

// The pair test takes randomizations from the tables a few thousand at a time,
// pair by pair; a run of several such batches and a part of one.
TEST(RunThreads, PairTestOverSeveralBatches)
{
    const std::string Input = WriteMatrix("threads-pairs.txt", RandomPercentMatrix(12, 6, 11));
    const TRunRecord One = RunWith(1, Input, 9000, 777, SIZE_MAX, 0);
    ASSERT_EQ(One.Error, "");
    ASSERT_EQ(One.Sink.Pairs.Results().size(), 66u);
    ExpectSameForEveryEngine(One, Input, 9000, 777);
}

TEST(RunThreads, FewerRandomizationsThanThreads)
{
    const std::string Input = WriteMatrix("threads-few.txt", RandomPercentMatrix(3, 5, 8));
    const TRunRecord One = RunWith(1, Input, 2, 99);
    ASSERT_EQ(One.Error, "");
    ExpectSameRun(RunWith(5, Input, 2, 99), One);
}

// A row whose sum of squares lands on the largest double when its big value
// comes first and overflows when both small values come before it: the
// observed matrix passes, and a few of its rotations fail.
TExtMatrix OverflowTrapMatrix()
{
    TExtMatrix M = RandomPercentMatrix(20, 24, 9);
    TExtVector& Trap = M[3];
    std::fill(Trap.begin(), Trap.end(), 0.0L);
    Trap[0] = std::sqrt(static_cast<long double>(DBL_MAX));
    Trap[1] = Trap[23] = std::sqrt(0.6L) * std::ldexp(1.0L, 485);  // squares: 0.6 of half an ulp of DBL_MAX
    return M;
}

TEST(RunThreads, FirstFailingIterationWins)
{
    const TExtMatrix Trap = OverflowTrapMatrix();
    // A seed whose first failure comes after several blocks of randomizations.
    uint32_t Seed = 0;
    for (;; ++Seed) {
        ASSERT_LT(Seed, 1000u);
        TExtMatrix M = Trap, R;
        TRandomSource Source{Seed};
        int t = 0;
        try {
            for (; t < 1000; ++t) {
                ShuffleMat(M, R, Source);
                CalcNicheIndex(R);
            }
        } catch (const EQuarvelError&) {
        }
        if (t >= 60 && t < 1000) break;
    }

    // 5000 randomizations of 20 x 24: the default budget tabulates every pair.
    const std::string Input = WriteMatrix("threads-trap.txt", Trap);
    const TRunRecord One = RunWith(1, Input, 5000, Seed, SIZE_MAX, 0);
    ASSERT_EQ(One.Error, "Floating point overflow");
    ASSERT_GE(One.Sink.Added.size(), 60u);
    EXPECT_EQ(One.Summary, "");
    ExpectSameForEveryEngine(One, Input, 5000, Seed);
}

TEST(RunThreads, SinkFailureStopsAtTheSameIteration)
{
    const std::string Input = WriteMatrix("threads-sink.txt", RandomPercentMatrix(12, 6, 10));
    const TRunRecord One = RunWith(1, Input, 1000, 4242, 300, 0);
    ASSERT_EQ(One.Error, "Sink full");
    ASSERT_EQ(One.Sink.Added.size(), 300u);
    ExpectSameForEveryEngine(One, Input, 1000, 4242, 300);
}

}  // namespace
