// The window's run without the window: what BtnRunClick reads, writes and shows.
#include "tests/window/MainAnalysisFixture.h"
#include "stats/Summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>

namespace {

// Runs BtnRunClick without a window: TTestRun supplies the input, output and count texts as
// strings and records what would reach the clipboard and the message box. SetUp gives each test
// the same two-species matrix in a temporary folder; a test then changes R's texts, starts the run
// directly or through RunError, and checks the results file, the counters in R and the recorded
// texts. gtest builds a new Run for each test, so neither recorded texts nor the random
// generator's progress carry over from one test to the next.
class Run : public ::testing::Test {
protected:
    void SetUp() override
    {
        R.Input = Dir.Write("InputData.txt", "Species\t0\t1\r\n60\t40\r\n40\t60\r\n");
        R.Output = Dir.File("OutPutData.txt");
    }

    // For runs that must fail: hands back the error's message, so that a test can compare it as
    // text.
    std::string RunError()
    {
        return ErrorOf([this] { R.BtnRunClick(); });
    }

    // Declared before R and so destroyed after it: the folder outlives the run that uses its
    // files.
    TempFolder Dir;
    TTestRun R;
};

// Starts at the first CRLF, which drops the heading, and cuts the rest between line ends.
// "H\r\nab\r\nc" gives "ab" and "c". A CRLF at the very end would add an empty last line, and a
// file without any CRLF gives no lines.
std::vector<std::string> DataLines(const std::string& File)
{
    std::vector<std::string> Lines;
    size_t Pos = File.find("\r\n");
    while (Pos != std::string::npos) {
        const size_t Next = File.find("\r\n", Pos + 2);
        // In "H\r\nab\r\nc" Pos is 1 and Next is 5, so 5 - 1 - 2 = 2 characters are taken from
        // position 3. The last line has no Next and runs to the end of the file.
        Lines.push_back(File.substr(Pos + 2, Next == std::string::npos ? std::string::npos : Next - Pos - 2));
        Pos = Next;
    }
    return Lines;
}

TEST_F(Run, TwoSpeciesCanOnlyTieOrAlignAndEveryRandomizationIsWritten)
{
    // Rotating 60 40 / 40 60 either keeps the rows opposed (the observed values)
    // or aligns them (both indices 1): no randomization can come out below.
    R.Count = "200";
    R.BtnRunClick();

    const std::string File = ReadFile(R.Output);
    // rfind with start 0 can match only at position 0, so this is a "starts with" check.
    EXPECT_EQ(File.rfind("Pianka\tCzechanowski\r\n", 0), 0u);
    EXPECT_NE(File.substr(File.size() - 2), "\r\n");
    const std::vector<std::string> Lines = DataLines(File);
    ASSERT_EQ(Lines.size(), 200u);
    // Opposed rows give Pianka 2*60*40 / (60*60 + 40*40) = 4800 / 5200 = 0.9231, and Czechanowski
    // (40 + 40) / 100 = 0.8.
    const auto Opposed = static_cast<uint32_t>(std::count(Lines.begin(), Lines.end(), "0.9231\t0.8000"));
    const auto Aligned = static_cast<uint32_t>(std::count(Lines.begin(), Lines.end(), "1.0000\t1.0000"));
    EXPECT_EQ(Opposed + Aligned, 200u);
    // The sum above would also hold if every rotation came out the same, so both outcomes must
    // occur.
    EXPECT_GT(Opposed, 0u);
    EXPECT_GT(Aligned, 0u);

    EXPECT_EQ(R.ObsIndex.Pianka, static_cast<double>(4800.0L / 5200.0L));
    for (const TPosResCount& Count : {R.ResCount.Pianka, R.ResCount.Czechanowski}) {
        EXPECT_EQ(Count.Less, 0u);
        // A tie needs exact equality: a randomized value off by its last bit would be counted as
        // Less or Higher, though the file shows the same four decimals.
        EXPECT_EQ(Count.Equal, Opposed);
        EXPECT_EQ(Count.Higher, Aligned);
    }
    ASSERT_EQ(R.Clipboard.size(), 1u);
    EXPECT_EQ(R.Shown, R.Clipboard);
    EXPECT_EQ(R.Clipboard[0].rfind("Quarvel Null Model Finished!\r\rObserved Pianka Index: 0.923076923076923\r"
                                   "Observed Czechanowski Index: 0.8\r", 0), 0u);
    EXPECT_NE(R.Clipboard[0].find("\rPianka: Randomizations equal to the observed: " + std::to_string(Opposed) + "\r"),
              std::string::npos);
}

TEST_F(Run, EqualConstantRowsTieEveryTime)
{
    // Rotating a constant row changes nothing, so each randomization repeats the observed matrix.
    // This input also has no heading, and uses blanks and bare line feeds.
    R.Input = Dir.Write("Equal.txt", "5 5 5 5\n5 5 5 5\n5 5 5 5\n");
    R.Count = "50";
    R.BtnRunClick();
    for (const TPosResCount& Count : {R.ResCount.Pianka, R.ResCount.Czechanowski}) {
        EXPECT_EQ(Count.Less, 0u);
        EXPECT_EQ(Count.Equal, 50u);
        EXPECT_EQ(Count.Higher, 0u);
    }
}

TEST_F(Run, OneIterationGivesTwoLinesAndOneLineEnd)
{
    R.Input = Dir.Write("Equal.txt", "5 5\n5 5\n");
    R.Count = "1";
    R.BtnRunClick();
    // Line ends stand between lines only, so N iterations give N of them.
    EXPECT_EQ(ReadFile(R.Output), "Pianka\tCzechanowski\r\n1.0000\t1.0000");
}

TEST_F(Run, CountsBeyondSixteenBitsDoNotWrap)
{
    // A 16-bit count would turn 70000 into 70000 - 65536 = 4464.
    R.Count = "70000";
    R.BtnRunClick();
    for (const TPosResCount& Count : {R.ResCount.Pianka, R.ResCount.Czechanowski})
        EXPECT_EQ(uint64_t{Count.Less} + Count.Equal + Count.Higher, 70000u);
    EXPECT_EQ(R.RandIndexes.size(), 70000u);
}

TEST_F(Run, FreshStartsRepeatARunAndASecondRunGoesOn)
{
    R.BtnRunClick();
    const std::string First = ReadFile(R.Output);
    R.BtnRunClick();
    const std::string Second = ReadFile(R.Output);
    // Not left to chance: a new object repeats the same sequence, as checked below, so the second
    // run's difference is fixed too.
    EXPECT_NE(First, Second);

    TTestRun Fresh;
    Fresh.Input = R.Input;
    Fresh.Output = R.Output;
    Fresh.Count = R.Count;
    Fresh.BtnRunClick();
    EXPECT_EQ(ReadFile(R.Output), First);
    EXPECT_EQ(Fresh.Shown[0], R.Shown[0]);
}

TEST_F(Run, ErrorsStopTheRunInOrderAndLeaveTheResultsFileAlone)
{
    const std::string Kept = "an earlier results file";
    // The first two cases have two faults each and expect the input's message, because the input
    // is read before the count is parsed. R.Input and R.Output are copied into the table here,
    // before the loop changes them.
    const struct {
        const char* Name;
        std::string Input, Output, Count, Message;
    } Cases[] = {
        {"missing input beats a bad count", Dir.File("missing.txt"), R.Output, "10 000", "File not found"},
        {"species without activity beats a bad count", Dir.Write("Zero.txt", "1 2\n0 0\n"), R.Output, "x",
         "Invalid floating point operation"},
        {"count with a blank", R.Input, R.Output, "10 000", "'10 000' is not a valid integer value"},
        {"empty count", R.Input, R.Output, "", "'' is not a valid integer value"},
        {"zero count", R.Input, R.Output, "0", "The number of iterations must be at least 1"},
        {"negative count", R.Input, R.Output, "-5", "The number of iterations must be at least 1"},
        {"results file spelt another way", R.Input, Dir.Path.string() + "/./InputData.txt", "10",
         "The results file would overwrite the input file"},
    };
    for (const auto& Case : Cases) {
        // R.Output still names OutPutData.txt here, which is why the loop restores it at its end.
        // The temporary stream closes with this statement, so the text is on disk before the run.
        std::ofstream(R.Output, std::ios::binary) << Kept;
        R.Input = Case.Input;
        R.Output = Case.Output;
        R.Count = Case.Count;
        EXPECT_EQ(RunError(), Case.Message) << Case.Name;
        EXPECT_EQ(ReadFile(Dir.File("OutPutData.txt")), Kept) << Case.Name;
        EXPECT_TRUE(R.Shown.empty() && R.Clipboard.empty()) << Case.Name;
        R.Output = Dir.File("OutPutData.txt");
    }
    // The last case names the input as its results file, so the input must have survived.
    EXPECT_EQ(ReadFile(Dir.File("InputData.txt")), "Species\t0\t1\r\n60\t40\r\n40\t60\r\n");
}

// The window's run is the analysis call's: the same randomizations for any
// thread count, every one reported to the progress hook, which may stop it.
TEST_F(Run, IsTheAnalysisCallForAnyThreadCount)
{
    const TExtMatrix M = {{60, 30, 10, 0}, {10, 20, 30, 40}, {25, 25, 25, 25}};
    R.Input = Dir.Write("m.txt", MatrixText(M));
    R.Count = "300";
    R.Options.Threads = 1;
    R.BtnRunClick();

    for (const unsigned Threads : {1u, 3u}) {
        std::vector<int32_t> Done;
        // Reports start at 1, so 0 never stops a run.
        int32_t StopAt = 0;
        TRunHooks Hooks;
        Hooks.Progress = [&](int32_t Count, int32_t) {
            // Recorded without a lock, so the calls must not overlap, even with three threads.
            Done.push_back(Count);
            if (Count == StopAt) throw EQuarvelError("stopped");
        };
        const TAnalysisResult Result = RunOn(M, 300, 0, {.Threads = Threads}, Hooks);
        EXPECT_EQ(BuildSummary(Result.Observed, Result.Counts, "."), R.Shown.at(0));
        ASSERT_EQ(Result.Randomized.size(), R.RandIndexes.size());
        for (size_t t = 0; t < R.RandIndexes.size(); ++t) {
            EXPECT_EQ(Result.Randomized[t].Pianka, R.RandIndexes[t].Pianka);
            EXPECT_EQ(Result.Randomized[t].Czechanowski, R.RandIndexes[t].Czechanowski);
        }
        ASSERT_EQ(Done.size(), 300u);
        for (int32_t t = 0; t < 300; ++t) EXPECT_EQ(Done[static_cast<size_t>(t)], t + 1);

        Done.clear();
        StopAt = 77;
        EXPECT_EQ(ErrorOf([&] { RunOn(M, 300, 0, {.Threads = Threads}, Hooks); }), "stopped") << Threads;
        // The 77th report is recorded before the throw, and none may follow it.
        EXPECT_EQ(Done.size(), 77u);
    }
}

TEST_F(Run, ALinkToTheInputIsRefusedAsResultsFile)
{
    // The two paths differ as text but lead to one file, so comparing names would not be enough.
    std::filesystem::create_symlink(R.Input, Dir.File("link.txt"));
    R.Output = Dir.File("link.txt");
    EXPECT_EQ(RunError(), "The results file would overwrite the input file");
}

// An output that cannot be written is found before any randomization is made.
TEST_F(Run, ResultsFileErrorsComeBeforeTheRandomizationsAndShowNoSummary)
{
    R.Output = Dir.File("no-such-folder/OutPutData.txt");
    EXPECT_EQ(RunError(), "Invalid filename");
    R.Output = Dir.Path.string();
    EXPECT_EQ(RunError(), "File access denied");
    R.Output = "";
    EXPECT_EQ(RunError(), "Invalid filename");
    EXPECT_TRUE(R.Shown.empty() && R.Clipboard.empty());
    EXPECT_TRUE(R.RandIndexes.empty());
}

TEST_F(Run, TooManyIterationsForMemoryStopWithOutOfMemory)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends the process on a failed operator new";
#endif
    // 2^31 - 1 records need 34 GB: beyond this process's limit on any machine.
    rlimit Old {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &Old), 0);
    rlimit Low = Old;
    // The soft limit may not exceed the hard one, hence the min.
    Low.rlim_cur = std::min<rlim_t>(Old.rlim_max, rlim_t{4} << 30);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &Low), 0);
    R.Count = "2147483647";
    // Only the message is taken under the low limit; it is compared after the old limit is back.
    const std::string Error = RunError();
    ::setrlimit(RLIMIT_AS, &Old);
    EXPECT_EQ(Error, "Out of memory");
}

}  // namespace
