// A run gives the same bytes, the same records and the same errors whatever
// computes its indices (the direct kernel, tables for every pair or for some),
// on any number of threads and in blocks of any size, and the same bits as a
// plain loop over the checked kernel; and it tells which engine ran.
#include "platform/Platform.h"
#include "stats/PairTests.h"
#include "tests/RunFixture.h"
#include "stats/Summary.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <tuple>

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
    // The tables each randomization came with: the pairs they held, nothing
    // for the direct kernel.
    std::set<std::optional<size_t>> TablesSeen;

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
        const TPairTables* Tables = Randomized.Tables();
        TablesSeen.insert(Tables ? std::optional(Tables->TabulatedPairs()) : std::nullopt);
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
    TRunFacts Facts;  // of a run that ended well
    TRecordingSink Sink;
};

TRunRecord RunWith(const TRunOptions& Options, const std::string& Input, int N, uint32_t Seed,
                   size_t FailAtAdd = SIZE_MAX)
{
    TRunRecord Rec;
    Rec.Sink.FailAtAdd = FailAtAdd;
    TRunHooks Hooks;
    Hooks.Sink = &Rec.Sink;
    try {
        const TAnalysisResult Run = RunOn(MatrixOf(Input), N, Seed, Options, Hooks, &Rec.SeedAfter);
        Rec.Summary = BuildSummary(Run.Observed, Run.Counts, ".");
        Rec.RandIndexes = Run.Randomized;
        Rec.Counts = Run.Counts;
        Rec.Facts = Run.Facts;
    } catch (const EQuarvelError& Error) {
        Rec.Error = Error.what();
    }
    return Rec;
}

// The reference: one thread of the direct kernel.
TRunRecord RunDirect(const std::string& Input, int N, uint32_t Seed, size_t FailAtAdd = SIZE_MAX)
{
    return RunWith({.Threads = 1, .Engine = TEngine::Direct}, Input, N, Seed, FailAtAdd);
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
        for (TExt& Cell : Row) Cell = TExt(Value(Gen)) / TExt(4.0);  // quarters: exact in the file, ties likely
    return M;
}

// What a run is told to compute its indices with.
enum class TTabulated { None, All, Part };
struct TEngineCase {
    const char* Name;
    TTabulated Tabulated;
};
void PrintTo(const TEngineCase& Case, std::ostream* Out) { *Out << Case.Name; }
const TEngineCase Engines[] = {
    {"Direct", TTabulated::None},
    {"AllPairsTabulated", TTabulated::All},
    {"PartTabulated", TTabulated::Part},
};

TRunOptions OptionsFor(const TEngineCase& Engine, const TExtMatrix& M, unsigned Threads, size_t BlockSize)
{
    TRunOptions Options{.Threads = Threads, .Engine = TEngine::Tables, .BlockSize = BlockSize};
    if (Engine.Tabulated == TTabulated::None) Options.Engine = TEngine::Direct;
    // The default budget holds every pair of the matrices here; this one half.
    if (Engine.Tabulated == TTabulated::Part)
        Options.TableMemory = PairCount(M.size()) / 2 * PairTableBytes(M[0].size());
    return Options;
}

std::string Describe(std::optional<size_t> Tables, size_t Pairs)
{
    return Tables ? "tables for " + std::to_string(*Tables) + " of " + std::to_string(Pairs) + " pairs"
                  : "the direct kernel";
}

// Which engine ran: what every randomization came with (a run that failed has
// that too) and what the run's facts say.
void ExpectEngine(const TRunRecord& Got, const TEngineCase& Engine, const TExtMatrix& M, int N, unsigned Threads,
                  size_t BlockSize)
{
    const size_t Pairs = PairCount(M.size());
    const auto Expect = [&](std::optional<size_t> Tables, const char* Where) {
        const bool Right = Engine.Tabulated == TTabulated::None  ? !Tables
                           : Engine.Tabulated == TTabulated::All ? Tables == Pairs
                                                                 : Tables && *Tables > 0 && *Tables <= Pairs / 2;
        EXPECT_TRUE(Right) << Where << ": " << Describe(Tables, Pairs) << " ran; asked for " << Engine.Name;
    };
    ASSERT_EQ(Got.Sink.TablesSeen.size(), 1u);
    Expect(*Got.Sink.TablesSeen.begin(), "randomizations");
    if (!Got.Error.empty()) return;
    const TRunFacts& Facts = Got.Facts;
    ASSERT_NE(Facts.Engine, TEngine::Auto);
    if (Facts.Engine == TEngine::Direct) {
        EXPECT_EQ(Facts.TabulatedPairs, 0u);
    }
    Expect(Facts.Engine == TEngine::Tables ? std::optional(Facts.TabulatedPairs) : std::nullopt, "facts");
    const size_t Default = Facts.Engine == TEngine::Tables ? TablesBlockSize(M.size(), M[0].size(), N, Threads)
                                                           : DirectBlockSize(M.size(), M[0].size());
    EXPECT_EQ(Facts.BlockSize, std::min<size_t>(BlockSize ? BlockSize : Default, static_cast<size_t>(N)));
}

// Every engine on 1 to 8 threads, each in blocks of 1, 7, 64, 150 and the
// engine's own size (0), against one thread of the direct kernel.
class RunEngines : public testing::TestWithParam<std::tuple<TEngineCase, unsigned>> {
protected:
    void ExpectSameAs(const TRunRecord& Want, const std::string& Input, int N, uint32_t Seed,
                      size_t FailAtAdd = SIZE_MAX)
    {
        const auto& [Engine, Threads] = GetParam();
        const TExtMatrix M = MatrixOf(Input);
        for (const size_t BlockSize : {1, 7, 64, 150, 0}) {
            SCOPED_TRACE(BlockSize ? "blocks of " + std::to_string(BlockSize) : "the engine's own blocks");
            const TRunRecord Got = RunWith(OptionsFor(Engine, M, Threads, BlockSize), Input, N, Seed, FailAtAdd);
            ExpectSameRun(Got, Want);
            ExpectEngine(Got, Engine, M, N, Threads, BlockSize);
        }
    }
};

std::string CaseName(const testing::TestParamInfo<RunEngines::ParamType>& Info)
{
    const auto& [Engine, Threads] = Info.param;
    return std::string(Engine.Name) + "_" + std::to_string(Threads) + (Threads == 1 ? "Thread" : "Threads");
}

INSTANTIATE_TEST_SUITE_P(Every, RunEngines,
                         testing::Combine(testing::ValuesIn(Engines), testing::Range(1u, 9u)), CaseName);

std::string WideInput() { return WriteMatrix("threads-24.txt", RandomPercentMatrix(12, 24, 7)); }
std::string NarrowInput() { return WriteMatrix("threads-6.txt", RandomPercentMatrix(12, 6, 7)); }

// The reference is a plain loop over the checked kernel, from the same seed.
TEST(RunThreads, OneThreadOfTheDirectKernelIsAPlainLoop)
{
    for (const std::string& Input : {WideInput(), NarrowInput()}) {
        SCOPED_TRACE(Input);
        const TRunRecord One = RunDirect(Input, 500, 12345);
        ASSERT_EQ(One.Error, "");
        ASSERT_EQ(One.Sink.Added.size(), 500u);
        TExtMatrix M = MatrixOf(Input), R;
        EXPECT_TRUE(One.Sink.Started == M);
        TRandomSource Source{12345};
        std::vector<TNicheIndex> Plain;
        for (int t = 0; t < 500; ++t) {
            ShuffleMat(M, R, Source);
            Plain.push_back(CalcNicheIndexChecked(R));
        }
        EXPECT_TRUE(SameBits(One.RandIndexes, Plain));
        EXPECT_EQ(One.SeedAfter, Source.Seed);
    }
}

TEST_P(RunEngines, SameResultsAsOneThreadOfTheDirectKernel)
{
    // A quarter of a table is filled four entries at a time: 6 columns leave
    // two over, 24 none. Tables of 6 columns have (2C)^2 = 144 entries: runs
    // shorter than that take the direct kernel in one block a thread; from
    // there on, the threads share one block (or, in blocks of 150, several
    // in turn, none keeping its entries), whether or not N divides among
    // them; 24 columns, 2304 entries.
    const struct {
        std::string Input;
        int N;
    } Cases[] = {
        {WideInput(), 500}, {WideInput(), 2311}, {NarrowInput(), 1},   {NarrowInput(), 3},
        {NarrowInput(), 143}, {NarrowInput(), 145}, {NarrowInput(), 400}, {NarrowInput(), 500},
    };
    for (const auto& [Input, N] : Cases) {
        SCOPED_TRACE(Input + ", N = " + std::to_string(N));
        const TRunRecord One = RunDirect(Input, N, 12345);
        ASSERT_EQ(One.Error, "");
        ExpectSameAs(One, Input, N, 12345);
    }
}

// The pair test takes randomizations from the tables a few thousand at a time,
// pair by pair, whatever the run's blocks; a run of several such batches and
// a part of one.
TEST_P(RunEngines, PairTestOverSeveralBatches)
{
    const std::string Input = WriteMatrix("threads-pairs.txt", RandomPercentMatrix(5, 6, 11));
    const int N = 2 * static_cast<int>(TableBlockSize) + 808;
    const TRunRecord One = RunDirect(Input, N, 777);
    ASSERT_EQ(One.Error, "");
    ASSERT_EQ(One.Sink.Pairs.Results().size(), 10u);
    ExpectSameAs(One, Input, N, 777);
}

// A run long enough that its first blocks keep their entries in the tables
// for the later ones, on its own blocks and on smaller ones: 24 columns,
// tables of (2C)^2 = 2304 entries, N a little over 3 (2C)^2. On several
// threads, blocks fill the same tables at once, each claiming what no other
// has claimed, filling ahead what it will need while another thread fills
// what it needs now, and computing for itself what is still being filled.
TEST_P(RunEngines, EntriesKeptForLaterBlocks)
{
    const std::string Input = WriteMatrix("threads-kept.txt", RandomPercentMatrix(6, 24, 12));
    const int N = 3 * 2304 + 100;
    const TRunRecord One = RunDirect(Input, N, 31337);
    ASSERT_EQ(One.Error, "");
    ExpectSameAs(One, Input, N, 31337);
}

TEST_P(RunEngines, FewerRandomizationsThanThreads)
{
    const std::string Input = WriteMatrix("threads-few.txt", RandomPercentMatrix(4, 5, 8));
    const TRunRecord One = RunDirect(Input, 2, 99);
    ASSERT_EQ(One.Error, "");
    ExpectSameAs(One, Input, 2, 99);
}

// A row whose sum of squares lands on the largest double when its big value
// comes first and overflows when both small values come before it: the
// observed matrix passes, and a few of its rotations fail.
TExtMatrix OverflowTrapMatrix()
{
    TExtMatrix M = RandomPercentMatrix(10, 24, 9);
    TExtVector& Trap = M[3];
    std::fill(Trap.begin(), Trap.end(), TExt(0.0));
    Trap[0] = ExtSqrt(TExt(DBL_MAX));
    Trap[1] = Trap[23] = ExtSqrt(ExtFromLongDouble(0.6L)) * TExt(std::ldexp(1.0, 485));  // squares: 0.6 of half an ulp of DBL_MAX
    return M;
}

TEST_P(RunEngines, FirstFailingIterationWins)
{
    const TExtMatrix Trap = OverflowTrapMatrix();
    // A seed whose first failure comes after 60 randomizations or more: after
    // many blocks of 1 or 7, within the first block of the larger sizes.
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

    // Enough randomizations after the failure that the tables keep their
    // entries, the faulty ones marked, or compute them once for a block.
    const std::string Input = WriteMatrix("threads-trap.txt", Trap);
    const TRunRecord One = RunDirect(Input, 10000, Seed);
    ASSERT_EQ(One.Error, "Floating point overflow");
    ASSERT_GE(One.Sink.Added.size(), 60u);
    EXPECT_EQ(One.Summary, "");
    ExpectSameAs(One, Input, 10000, Seed);
}

TEST_P(RunEngines, SinkFailureStopsAtTheSameIteration)
{
    const std::string Input = WriteMatrix("threads-sink.txt", RandomPercentMatrix(12, 6, 10));
    const TRunRecord One = RunDirect(Input, 1000, 4242, 300);
    ASSERT_EQ(One.Error, "Sink full");
    ASSERT_EQ(One.Sink.Added.size(), 300u);
    ExpectSameAs(One, Input, 1000, 4242, 300);
}

// The table engine's own blocks: one for the run while it fits one (on
// several threads, shared), except that a run shorter than a table's (2C)^2
// entries, which takes the direct kernel, takes one block a thread;
// otherwise TableBlockSize, or twice that with four such blocks a thread.
TEST(RunThreads, TablesTakeOneBlockOnShortRuns)
{
    const struct {
        size_t S, C;
        int32_t N;
        unsigned Threads;
        size_t Block;
    } Cases[] = {
        {50, 24, 10000, 1, 10000},  {50, 24, 32768, 1, 32768},           {50, 24, 32769, 1, 2 * TableBlockSize},
        {200, 24, 20971, 1, 20971}, {200, 24, 20972, 1, TableBlockSize}, {50, 24, 9216, 2, 9216},
        {50, 24, 32768, 2, 32768},  {50, 24, 32769, 2, TableBlockSize},  {50, 24, 100, 2, 50},
        {50, 24, 1000, 3, 334},     {50, 24, 2303, 8, 288},              {50, 24, 2304, 8, 2304},
        {20, 24, 20000, 2, 20000},  {50, 48, 36864, 2, TableBlockSize},  {50, 24, 1, 5, 1},
        // Four blocks of twice the size a thread, or more: blocks of that size.
        {50, 24, 65535, 2, TableBlockSize}, {50, 24, 65536, 2, 2 * TableBlockSize},
        {50, 24, 100000, 15, TableBlockSize}, {200, 24, 32768, 1, 2 * TableBlockSize},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TablesBlockSize(Case.S, Case.C, Case.N, Case.Threads), Case.Block)
            << Case.S << " x " << Case.C << ", N = " << Case.N << ", " << Case.Threads << " threads";
}

// Left to itself, a run takes tables for as many pairs as the budget holds,
// whatever N, and the direct kernel when no pair's table fits.
TEST(RunThreads, AutoTakesTablesForWhatTheBudgetHolds)
{
    const TExtMatrix Wide = RandomPercentMatrix(12, 24, 7), Narrow = RandomPercentMatrix(12, 6, 7);
    const struct {
        const char* What;
        const TExtMatrix& M;
        int N;
        size_t TableMemory;
        std::optional<size_t> Tabulated;
    } Cases[] = {
        {"12 x 6, N = 288", Narrow, 288, DefaultTableMemory(), 66},
        {"12 x 6, one randomization", Narrow, 1, DefaultTableMemory(), 66},
        {"12 x 24", Wide, 1000, DefaultTableMemory(), 66},
        // The last pairs, from an even row: rows 8 to 11.
        {"a budget of 10 pairs", Narrow, 1000, 10 * PairTableBytes(6), 6},
        {"a budget short of one pair", Narrow, 1000, PairTableBytes(6) - 1, std::nullopt},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const TAnalysisResult Run = RunOn(Case.M, Case.N, 5, {.TableMemory = Case.TableMemory});
        EXPECT_EQ(Describe(Run.Facts.Engine == TEngine::Tables ? std::optional(Run.Facts.TabulatedPairs) : std::nullopt,
                           66),
                  Describe(Case.Tabulated, 66));
        EXPECT_NE(Run.Facts.Engine, TEngine::Auto);
    }
}

}  // namespace

// A worker leaves the core of the thread that made it, which it would
// otherwise share with it for a while, and may run on every core again after.
TEST(RunThreads, LeaveCoreMovesTheThreadAndKeepsItsCores)
{
    std::thread([] {
        const unsigned Cores = Platform::UsableCores();
        bool Moved = false;
        for (int Try = 0; Try < 3 && !Moved; ++Try) {
            const int Core = Platform::CurrentCore();
            Platform::LeaveCore(Core);
            EXPECT_EQ(Platform::UsableCores(), Cores);
            Moved = Core < 0 || Cores < 2 || Platform::CurrentCore() != Core;
        }
        EXPECT_TRUE(Moved);
    }).join();
}
