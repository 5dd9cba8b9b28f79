// quarvel-cli as a script sees it: exit codes, standard output and error, files.
#include "RunFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <thread>


namespace {

class Cli : public ::testing::Test {
protected:
    void SetUp() override { Dir.Write("InputData.txt", "Species\t0\t1\t2\r\n60\t40\t0\r\n40\t50\t10\r\n10\t10\t80\r\n"); }

    TCliResult Run(const std::string& Arguments, const std::string& Environment = "")
    {
        return RunProgram(QUARVEL_CLI, Dir, Arguments, Environment);
    }

    TempFolder Dir;
};

// What the window shows for the same run: the summary of a fresh start.
std::string WindowSummary(const std::string& Input, const std::string& Output, const std::string& Count)
{
    SetRandomSeed(0);
    TTestRun R;
    R.Input = Input;
    R.Output = Output;
    R.Count = Count;
    R.BtnRunClick();
    return R.Shown.at(0);
}

TEST_F(Cli, PrintsTheWindowsSummaryWithoutTheClipboardLineAndWritesTheSameFile)
{
    const TCliResult Result = Run("-n 500 -o cli.txt", "LC_ALL=C");
    ASSERT_EQ(Result.Code, 0) << Result.Err;
    EXPECT_EQ(Result.Err, "");

    std::string Expected = WindowSummary(Dir.File("InputData.txt"), Dir.File("window.txt"), "500");
    Expected.erase(Expected.find("Analytical results copied"), Expected.find("Detailed") - Expected.find("Analytical"));
    std::replace(Expected.begin(), Expected.end(), '\r', '\n');
    EXPECT_EQ(Result.Out, Expected + "\n");
    EXPECT_EQ(ReadFile(Dir.File("cli.txt")), ReadFile(Dir.File("window.txt")));
}

TEST_F(Cli, DefaultsAreTheWindowsInitialTexts)
{
    const TCliResult Result = Run("");
    ASSERT_EQ(Result.Code, 0) << Result.Err;
    EXPECT_EQ(std::count(Result.Out.begin(), Result.Out.end(), '\n'), 14);
    const std::string File = ReadFile(Dir.File("OutPutData.txt"));
    EXPECT_EQ(std::count(File.begin(), File.end(), '\n'), 10000);
}

TEST_F(Cli, TheSeedChoosesTheRandomizations)
{
    ASSERT_EQ(Run("-n 50 -o a.txt").Code, 0);
    ASSERT_EQ(Run("-n 50 -o b.txt --seed 0").Code, 0);
    ASSERT_EQ(Run("-n 50 -o c.txt --seed 4294967295").Code, 0);
    EXPECT_EQ(ReadFile(Dir.File("a.txt")), ReadFile(Dir.File("b.txt")));
    EXPECT_NE(ReadFile(Dir.File("a.txt")), ReadFile(Dir.File("c.txt")));
}

TEST_F(Cli, ErrorsAndUsage)
{
    const struct {
        const char* Arguments;
        int Code;
        const char* Err;  // exact text, or nullptr for CLI11's own message
    } Cases[] = {
        {"missing.txt -n '10 000'", 1, "quarvel-cli: Input file \"missing.txt\": File not found.\n"},
        {"-o nodir/x.txt -n 2000000", 1, "quarvel-cli: Results file \"nodir/x.txt\": Invalid filename.\n"},
        {"-n '10 000'", 1, "quarvel-cli: '10 000' is not a valid integer value.\n"},
        {"-n 0", 1, "quarvel-cli: The number of iterations must be at least 1.\n"},
        {"-o InputData.txt", 1, "quarvel-cli: The results file would overwrite the input file.\n"},
        {"--no-such-option", 2, nullptr},
        {"--seed 4294967296", 2, nullptr},
        {"--seed -1", 2, nullptr},
        {"a.txt b.txt", 2, nullptr},
    };
    for (const auto& Case : Cases) {
        const TCliResult Result = Run(Case.Arguments);
        EXPECT_EQ(Result.Code, Case.Code) << Case.Arguments;
        EXPECT_EQ(Result.Out, "") << Case.Arguments;
        if (Case.Err) EXPECT_EQ(Result.Err, Case.Err) << Case.Arguments;
        else EXPECT_FALSE(Result.Err.empty()) << Case.Arguments;
    }
}

// A small file can ask for a great deal of memory: each blank line is a species
// with a value for every interval.
TEST_F(Cli, MemoryThatCannotBeHadIsAnError)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    std::string Matrix(5000 * 2, '1');
    for (size_t i = 1; i < Matrix.size(); i += 2) Matrix[i] = ' ';
    Dir.Write("Huge.txt", Matrix + "\n" + std::string(200000, '\n'));
    const TCliResult Result = Run("Huge.txt", "ulimit -v 2000000 &&");
    EXPECT_EQ(Result.Code, 1);
    EXPECT_EQ(Result.Err, "quarvel-cli: Out of memory.\n");
    EXPECT_EQ(Result.Out, "");
}

TEST_F(Cli, HelpAndVersion)
{
    const TCliResult Version = Run("--version");
    EXPECT_EQ(Version.Code, 0);
    EXPECT_EQ(Version.Out, "quarvel-cli " QUARVEL_VERSION "\n");
    const TCliResult Help = Run("--help");
    EXPECT_EQ(Help.Code, 0);
    for (const char* Option : {"INPUT", "--output", "--iterations", "--seed", "--version"})
        EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
}

// Under a German locale the summary writes a decimal comma, while the input and
// the results file keep the decimal point.
TEST_F(Cli, LocaleDecidesOnlyTheSummarysDecimalSeparator)
{
    const std::string Locales = Dir.File("locales");
    const std::string Build = "localedef -i de_DE -f UTF-8 '" + Locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(("mkdir -p '" + Locales + "' && " + Build).c_str()) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source (package locales) is missing";

    Dir.Write("InputData.txt", "12.5 87.5\n87.5 12.5\n");
    // With LOCPATH set, glibc's locale loader never frees its search path: not ours to report.
    const TCliResult Result = Run("-n 3", "ASAN_OPTIONS=detect_leaks=0 LOCPATH='" + Locales + "' LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(Result.Code, 0) << Result.Err;
    EXPECT_NE(Result.Out.find("Observed Czechanowski Index: 0,25\n"), std::string::npos) << Result.Out;
    EXPECT_EQ(ReadFile(Dir.File("OutPutData.txt")).find(','), std::string::npos);
}

// ---------------------------------------------------------------- outputs under faults

namespace fs = std::filesystem;

const std::string EarlierResults = "Pianka\tCzechanowski\r\n0.1234\t0.5678";

// Files in Folder other than the test's own: a temporary left behind shows here.
std::set<std::string> FilesIn(const fs::path& Folder)
{
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        if (Entry.path().filename() != "stdout.txt" && Entry.path().filename() != "stderr.txt")
            Names.insert(Entry.path().filename().string());
    return Names;
}

TEST_F(Cli, AFailedWriteKeepsTheEarlierResults)
{
    Dir.Write("OutPutData.txt", EarlierResults);
    // A folder this process cannot write in, with a results file it could
    // write in place. Root may write anywhere, so the program runs as nobody.
    fs::create_directory(Dir / "locked");
    Dir.Write("locked/OutPutData.txt", EarlierResults);
    ::chmod(Dir.File("locked/OutPutData.txt").c_str(), 0666);
    ::chmod(Dir.File("locked").c_str(), 0555);
    const std::string AsNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    const struct {
        const char* Name;
        std::string Prefix, Arguments, Err;
    } Cases[] = {
        {"file size limit", "trap '' XFSZ; ulimit -f 4;", "-n 1000",
         "quarvel-cli: Results file \"OutPutData.txt\": I/O error 27.\n"},
        {"folder without write permission", AsNobody, "-n 10 -o locked/OutPutData.txt",
         "quarvel-cli: Results file \"locked/OutPutData.txt\": File access denied.\n"},
        {"picture after the results", "", "-n 10 --plot nodir/x.svg",
         "quarvel-cli: Picture file \"nodir/x.svg\": Invalid filename.\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TCliResult Result = Run(Case.Arguments, Case.Prefix);
        EXPECT_EQ(Result.Code, 1);
        EXPECT_EQ(Result.Err, Case.Err);
        EXPECT_EQ(Result.Out, "");
        EXPECT_EQ(ReadFile(Dir / "OutPutData.txt"), EarlierResults);
        EXPECT_EQ(ReadFile(Dir / "locked/OutPutData.txt"), EarlierResults);
        EXPECT_EQ(FilesIn(Dir.Path), (std::set<std::string>{"InputData.txt", "OutPutData.txt", "locked"}));
        EXPECT_EQ(FilesIn(Dir / "locked"), std::set<std::string>{"OutPutData.txt"});
    }
    ::chmod(Dir.File("locked").c_str(), 0755);
}

// Found when the temporary file for Target is there with at least MinSize bytes.
bool TemporaryOf(const fs::path& Folder, const std::string& Target, uintmax_t MinSize)
{
    for (const auto& Entry : fs::directory_iterator(Folder)) {
        const std::string Name = Entry.path().filename().string();
        std::error_code Gone;
        if (Name.starts_with("." + Target + ".") && fs::file_size(Entry.path(), Gone) >= MinSize && !Gone)
            return true;
    }
    return false;
}

TEST_F(Cli, ASignalKeepsTheEarlierResults)
{
    const struct {
        int Signal;
        uintmax_t Written;  // 0: while randomizing; 1: while the results are written
    } Cases[] = {{SIGINT, 0}, {SIGTERM, 1}, {SIGHUP, 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(strsignal(Case.Signal));
        Dir.Write("OutPutData.txt", EarlierResults);
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            if (::chdir(Dir.Path.c_str()) != 0) ::_exit(127);
            std::freopen("/dev/null", "w", stdout);
            ::execl(QUARVEL_CLI, QUARVEL_CLI, "-n", "2000000", nullptr);
            ::_exit(127);
        }
        bool Seen = false;
        for (int Wait = 0; Wait < 60000 && !Seen; ++Wait) {
            Seen = TemporaryOf(Dir.Path, "OutPutData.txt", Case.Written);
            if (!Seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(Child, Case.Signal);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        EXPECT_TRUE(Seen);
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << Status;
        EXPECT_EQ(ReadFile(Dir / "OutPutData.txt"), EarlierResults);
        EXPECT_EQ(FilesIn(Dir.Path), (std::set<std::string>{"InputData.txt", "OutPutData.txt"}));
    }
}

TEST_F(Cli, RunsRacingOnOneFileLeaveOneCompleteRun)
{
    ASSERT_EQ(Run("-n 200000 --seed 1 -o one.txt").Code, 0);
    ASSERT_EQ(Run("-n 200000 --seed 2 -o two.txt").Code, 0);
    const std::set<std::string> Complete{ReadFile(Dir / "one.txt"), ReadFile(Dir / "two.txt")};
    const std::string Cli = std::string("'") + QUARVEL_CLI + "' -n 200000 -o race.txt >/dev/null";
    const std::string Race = "cd '" + Dir.Path.string() + "' && { " + Cli + " --seed 1 & a=$!; " + Cli +
                             " --seed 2 & b=$!; wait $a && wait $b; }";
    for (int Round = 0; Round < 3; ++Round) {
        EXPECT_EQ(std::system(Race.c_str()), 0);
        EXPECT_TRUE(Complete.count(ReadFile(Dir / "race.txt")));
    }
    EXPECT_EQ(FilesIn(Dir.Path), (std::set<std::string>{"InputData.txt", "one.txt", "two.txt", "race.txt"}));
}

TEST_F(Cli, AFailedWriteToStandardOutputIsAnError)
{
    for (const char* Arguments : {"-n 10", "-n 10 --json", "--version", "--help"}) {
        SCOPED_TRACE(Arguments);
        const std::string Command = "cd '" + Dir.Path.string() + "' && '" + QUARVEL_CLI + "' " + Arguments +
                                    " >/dev/full 2>stderr.txt";
        const int Status = std::system(Command.c_str());
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Status;
        EXPECT_EQ(ReadFile(Dir / "stderr.txt"), "quarvel-cli: standard output: Disk full.\n");
    }
}

}  // namespace
