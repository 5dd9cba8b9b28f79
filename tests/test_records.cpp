// Records binned into matrices, and batches of runs: the core of a network's
// many sites in one call.
#include "engine/Batch.h"
#include "input/Records.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

namespace {

TEST(Records, ClockTimes)
{
    // Hours take one or two digits, minutes and seconds exactly two, and a fraction needs a digit
    // after its point. 05:59:24 is 5 * 3600 + 59 * 60 + 24 = 21564 seconds. Hour 24 is accepted as
    // the end of the day, with nothing after it.
    const struct {
        const char* Text;
        double Seconds;  // NaN: not a clock time
    } Cases[] = {
        {"00:00", 0},         {"0:30", 1800},       {"05:59:24", 21564}, {"12:00:30.5", 43230.5},
        {"24:00", 86400},     {"24:00:00", 86400},  {"24:00:01", NAN},   {"12:60", NAN},
        {"12:5", NAN},        {"123:00", NAN},      {"12:00:", NAN},     {"12:00:5", NAN},
        {"12:00:05.", NAN},   {" 12:00", NAN},      {"12.00", NAN},      {"", NAN},
        {"99:00", NAN},       {"23:59:59.999", 86399.999},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        const double Seconds = ClockSeconds(Case.Text);
        // NaN is unequal even to itself, so the refused texts need a test of their own.
        if (std::isnan(Case.Seconds)) EXPECT_TRUE(std::isnan(Seconds)) << Seconds;
        else EXPECT_EQ(Seconds, Case.Seconds);
    }
}

TEST(Records, IntervalsAndTheEndOfTheDay)
{
    // A whole hour is exact in every unit: 7 h is interval 7 of 24.
    EXPECT_EQ(TimeInterval(7, 24, 24), 7u);
    // 7/24 has no exact double, so cutting off the fraction of a product that came out just under
    // 7 would give interval 6.
    EXPECT_EQ(TimeInterval(7.0 / 24, 1, 24), 7u);
    EXPECT_EQ(TimeInterval(7 * 3600, 86400, 24), 7u);
    EXPECT_EQ(TimeInterval(7.0 / 24 * 2 * std::numbers::pi, TimeUnitPeriod(TTimeUnit::Radians), 24), 7u);
    EXPECT_EQ(TimeInterval(1, 1, 24), 0u);  // midnight at the end is midnight at the start
    // 0.999999 * 24 is 23.999976: a time this close to the end must stay in the last interval and
    // not be rounded up to midnight.
    EXPECT_EQ(TimeInterval(0.999999, 1, 24), 23u);
    // The result is the index of the first bad time. The end of the day itself, 1 here, is still
    // inside, so 1.2 at index 3 is the first one out.
    EXPECT_EQ(FirstTimeOutsideDay({0, 0.5, 1, 1.2, -1}, 1), 3u);
    EXPECT_EQ(FirstTimeOutsideDay({0, NAN}, 1), 1u);
    // With no time outside, the result is the number of times.
    EXPECT_EQ(FirstTimeOutsideDay({0, 1}, 1), 2u);
    EXPECT_TRUE(TimesFitHours({0, 23.5, 24}));
    EXPECT_FALSE(TimesFitHours({0, 24.5}));
    EXPECT_EQ(TimeUnitNamed("clock"), TTimeUnit::Clock);
    EXPECT_EQ(ErrorOf([] { TimeUnitNamed("minutes"); }), "Unknown time unit \"minutes\"");
}

TEST(Records, BinnedPerGroupSpeciesInByteOrderAndFewRecordsNamed)
{
    TRecords R;
    R.Species = {"b", "a", "b", "a", "B", "a", "b", "a", "a"};
    R.Times = {0, 0.5 / 24, 5.999 / 24, 6.0 / 24, 0.5, 23.99 / 24, 1, 0.3, 0.9};
    R.GroupNames = {"north", "south"};
    R.Groups = {0, 0, 0, 0, 0, 0, 0, 1, 1};
    // Four intervals over a day of length 1, with at least 2 records for a species to be kept. In
    // north, b falls at 0, 5.999/24 and 1, all in interval 0 since 1 wraps to midnight; a falls in
    // intervals 0, 1 and 3.
    const std::vector<TActivityGroup> Groups = BinRecords(R, {4, 1.0, 2});
    ASSERT_EQ(Groups.size(), 2u);
    const TActivityGroup& North = Groups[0];
    EXPECT_EQ(North.Name, "north");
    EXPECT_EQ(North.Species, (std::vector<std::string>{"a", "b"}));  // "B" has 1 record: left out
    EXPECT_EQ(North.Records, (std::vector<uint64_t>{3, 3}));
    ASSERT_EQ(North.LeftOut.size(), 1u);
    EXPECT_EQ(North.LeftOut[0].Species, "B");
    // More entries than in LeftOut: reaching the minimum of 2 records does not keep a species off
    // this list.
    EXPECT_EQ(North.Sparse.size(), 2u);
    // 100 x count / records, in doubles as R computes them.
    EXPECT_EQ(North.Percent[0], (TExtVector{100.0 * 1 / 3, 100.0 * 1 / 3, 0, 100.0 * 1 / 3}));
    EXPECT_EQ(North.Percent[1], (TExtVector{100, 0, 0, 0}));
    EXPECT_EQ(Groups[1].Species, (std::vector<std::string>{"a"}));
    // 0.3 * 4 = 1.2 and 0.9 * 4 = 3.6, so the two records land in intervals 1 and 3.
    EXPECT_EQ(Groups[1].Percent[0], (TExtVector{0, 50, 0, 50}));

    R.Groups.clear();  // one group of every record
    const std::vector<TActivityGroup> All = BinRecords(R, {4, 1.0, 1});
    ASSERT_EQ(All.size(), 1u);
    // With the minimum lowered to 1, B is kept, and it sorts first because capitals precede small
    // letters in byte order.
    EXPECT_EQ(All[0].Species, (std::vector<std::string>{"B", "a", "b"}));
}

// One rule for quarvel-cli and R: a column of numbers groups by value, as
// read.csv() makes it numeric, and names each group as as.character() would.
TEST(Records, GroupsAreNumbersOnlyWhenAllAreNumbers)
{
    const struct {
        std::vector<std::string> Texts;
        std::vector<std::string> Names;
        std::vector<size_t> Groups;
    } Cases[] = {
        {{"1", "1.0", "01", " 1", "+1", "1e0"}, {"1"}, {0, 0, 0, 0, 0, 0}},
        {{"10", "2", "1.5", "-3", "1e1"}, {"-3", "1.5", "2", "10"}, {3, 2, 1, 0, 3}},
        {{"-inf", "1", "Inf", "100000", "0.0001", "123456", "-0"}, {"-Inf", "0", "1e-04", "1", "1e+05", "123456", "Inf"},
         {0, 3, 6, 4, 2, 5, 1}},
        {{"0.1", "0.30000000000000004", "1.23456789012345678", "1234567890123456"},
         {"0.1", "0.3", "1.23456789012346", "1234567890123456"}, {0, 1, 2, 3}},
        {{"10", "2", "b", "B", "nan"}, {"10", "2", "B", "b", "nan"}, {0, 1, 3, 2, 4}},
        {{"1", " 1 x"}, {" 1 x", "1"}, {1, 0}},
    };
    for (const auto& Case : Cases) {
        const TGroupedRecords Grouped = GroupRecords(Case.Texts);
        EXPECT_EQ(Grouped.Names, Case.Names) << Case.Texts[0];
        EXPECT_EQ(Grouped.Groups, Case.Groups) << Case.Texts[0];
        EXPECT_EQ(Grouped.Missing, SIZE_MAX);
    }
    // NaN and NA are no number to group by: a strict weak order needs none.
    for (const std::vector<std::string>& Texts : {std::vector<std::string>{"1", "NaN", "2"}, {"3", "2", "NA"}})
        EXPECT_NE(GroupRecords(Texts).Missing, SIZE_MAX) << Texts[1];
}

TEST(Batch, ThreadsSharedOutAmongTheRuns)
{
    // Workers are the smaller of runs and threads, but at least 1, and each run gets the threads
    // divided by the workers, rounded down. Three runs on 8 threads get 8 / 3 = 2 each, leaving
    // two threads unused; zero threads count as one.
    const struct {
        size_t Runs;
        unsigned Threads, Workers, PerRun;
    } Cases[] = {{200, 2, 2, 1}, {1, 8, 1, 8}, {3, 8, 3, 2}, {2, 1, 1, 1}, {0, 4, 1, 4}, {5, 0, 1, 1}};
    for (const auto& Case : Cases) {
        const TBatchPlan Plan = PlanBatch(Case.Runs, Case.Threads);
        EXPECT_EQ(Plan.Workers, Case.Workers) << Case.Runs << " runs on " << Case.Threads;
        EXPECT_EQ(Plan.ThreadsPerRun, Case.PerRun) << Case.Runs << " runs on " << Case.Threads;
    }
}

TEST(Batch, EveryRunOnceAndTheLowestFailureReported)
{
    std::vector<std::atomic<int>> Calls(50);
    RunBatch(50, {4, 1}, [&](size_t I) { ++Calls[I]; });
    for (const auto& Count : Calls) EXPECT_EQ(Count.load(), 1);

    // Run 7 fails late, run 30 at once: the batch names run 7 and starts
    // nothing after the failures. The runs after 30 take a moment, as a
    // process's first exception can take milliseconds to unwind.
    std::atomic<size_t> Started{0};
    const std::string Error = ErrorOf([&] {
        // While one worker sleeps in run 7, the other two go on to run 30, which therefore fails
        // first in time. To name run 7 the batch must wait for the runs at work and compare their
        // indices.
        RunBatch(50, {3, 1}, [&](size_t I) {
            ++Started;
            if (I == 7) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                throw EQuarvelError("run 7");
            }
            if (I == 30) throw EQuarvelError("run 30");
            if (I > 30) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    });
    EXPECT_EQ(Error, "run 7");
    EXPECT_LT(Started.load(), 50u);

    // Wait's error stops the batch after the runs at work.
    std::atomic<bool> Stop{false};
    EXPECT_EQ(ErrorOf([&] {
                  RunBatch(
                      8, {2, 1},
                      [&](size_t) {
                          while (!Stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      },
                      [&] {
                          // Both runs at work loop until this is set, so it must come before the
                          // throw: the batch waits for them and would otherwise never end.
                          Stop = true;
                          throw EQuarvelError("interrupted");
                      });
              }),
              "interrupted");
}

// The runs of a batch, on one thread each, are the runs alone on any threads.
TEST(Batch, RunsGiveTheirResultsAloneWhateverTheShapes)
{
    // The shapes differ in rows and columns, so anything a worker carried over from one run to the
    // next would show in the results.
    const std::vector<TExtMatrix> Matrices{
        {{60, 40, 0}, {40, 50, 10}, {10, 10, 80}},
        {{10, 20, 30, 40, 0, 0}, {0, 0, 50, 50, 0, 0}},
        {{25, 25, 25, 25}, {25, 25, 25, 25}, {100, 0, 0, 0}, {0, 0, 0, 100}, {40, 10, 40, 10}},
    };
    for (const TNullModel Model : {TNullModel::Classic, TNullModel::Rotate}) {
        // Sized before the batch starts, so that each run writes to its own element and the
        // workers need no lock.
        std::vector<TAnalysisResult> Batch(Matrices.size());
        RunBatch(Matrices.size(), PlanBatch(Matrices.size(), 2), [&](size_t g) {
            Batch[g] = RunOn(Matrices[g], 3000, 17, {.Threads = 1, .Model = Model});
        });
        for (size_t g = 0; g < Matrices.size(); ++g) {
            // Same matrix, seed and N as in the batch, but on three threads instead of one.
            const TAnalysisResult Alone = RunOn(Matrices[g], 3000, 17, {.Threads = 3, .Model = Model});
            EXPECT_EQ(std::memcmp(&Batch[g].Observed, &Alone.Observed, sizeof Alone.Observed), 0);
            // Must hold before the memcmp below, which reads as many bytes from both arrays as
            // Alone has.
            ASSERT_EQ(Batch[g].Randomized.size(), Alone.Randomized.size());
            EXPECT_EQ(std::memcmp(Batch[g].Randomized.data(), Alone.Randomized.data(),
                                  Alone.Randomized.size() * sizeof(TNicheIndex)),
                      0);
            EXPECT_EQ(Batch[g].Counts.Pianka.Less, Alone.Counts.Pianka.Less);
            EXPECT_EQ(Batch[g].Counts.Czechanowski.Higher, Alone.Counts.Czechanowski.Higher);
        }
    }
}

}  // namespace
