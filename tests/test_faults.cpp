// quarvel-cli under faults made for real: descriptors closed or named as
// outputs, signals ignored from the start, limits, another user's files, a
// folder moved during the run. Every fault either leaves every earlier file as
// it was, byte for byte, or gives the run's complete results; none loses a
// file or ends with a success that is not one.
#include "base/Ext.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

class Faults : public ::testing::Test {
protected:
    void SetUp() override { Dir.Write("InputData.txt", ReadFile(QUARVEL_EXAMPLES "/InputData.txt")); }

    // Runs a bash command line in Dir with $Q set to quarvel-cli; its exit code,
    // or 128 + the signal that ended it.
    int Shell(const std::string& Command) const
    {
        const std::string Line = "cd '" + Dir.Path.string() + "' && Q='" QUARVEL_CLI "' && " + Command;
        const int Status = std::system(("bash -c '" + Quoted(Line) + "'").c_str());
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    }

    // The results file of a plain run with these arguments.
    std::string Reference(const std::string& Arguments) const
    {
        EXPECT_EQ(Shell("$Q " + Arguments + " --quiet -o reference.txt >/dev/null"), 0);
        std::string Bytes = ReadFile(Dir / "reference.txt");
        fs::remove(Dir / "reference.txt");
        return Bytes;
    }

    // The files in Folder; a temporary left behind shows here.
    static std::set<std::string> Files(const fs::path& Folder)
    {
        std::set<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Folder)) Names.insert(Entry.path().filename().string());
        return Names;
    }

    // A test process started in the background has SIGINT ignored, and
    // quarvel-cli rightly keeps an ignored signal ignored: its children start
    // with the end signals at their defaults.
    static void DefaultEndSignals()
    {
        for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(Signal, SIG_DFL);
    }

    // Starts quarvel-cli in Dir through Launcher (a program and its first
    // arguments, or none), with Arguments, standard output and error to files.
    pid_t Start(const std::vector<std::string>& Launcher, const std::vector<std::string>& Arguments) const
    {
        std::vector<std::string> Words = Launcher;
        Words.push_back(QUARVEL_CLI);
        Words.insert(Words.end(), Arguments.begin(), Arguments.end());
        const pid_t Child = ::fork();
        if (Child != 0) return Child;
        DefaultEndSignals();
        if (::chdir(Dir.Path.c_str()) != 0) ::_exit(127);
        std::freopen("stdout.txt", "w", stdout);
        std::freopen("stderr.txt", "w", stderr);
        std::vector<char*> Argv;
        for (std::string& Word : Words) Argv.push_back(Word.data());
        Argv.push_back(nullptr);
        ::execvp(Argv[0], Argv.data());
        ::_exit(127);
    }

    // Waits until Folder holds a temporary file of Target.
    static bool AwaitTemporary(const fs::path& Folder, const std::string& Target)
    {
        for (int Wait = 0; Wait < 60000; ++Wait) {
            for (const auto& Entry : fs::directory_iterator(Folder))
                if (Entry.path().filename().string().starts_with("." + Target + ".")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static std::string Quoted(const std::string& Text)
    {
        std::string Out;
        for (const char Ch : Text) Out += Ch == '\'' ? std::string("'\\''") : std::string(1, Ch);
        return Out;
    }

    TempFolder Dir;
};

const std::string Old = "Pianka\tCzechanowski\r\n0.1234\t0.5678";

// A name of an open descriptor is written through it: whatever the descriptor
// already wrote, and what standard output gets after the results, stay.
TEST_F(Faults, DescriptorNamesAreWrittenThroughTheDescriptor)
{
    ASSERT_EQ(Shell("$Q -n 3 --quiet -o reference.txt >summary.txt"), 0);
    const std::string Results = ReadFile(Dir / "reference.txt"), Summary = ReadFile(Dir / "summary.txt");
    const struct {
        const char* Redirections;
        std::string Log;
    } Cases[] = {
        {"-o /dev/fd/1 >>log.txt", "KEEP\n" + Results + Summary},
        {"-o /dev/stdout >log.txt", Results + Summary},
        {"-o /dev/stderr 2>>log.txt >/dev/null", "KEEP\n" + Results},
        {"-o /proc/self/fd/3 3>>log.txt >/dev/null", "KEEP\n" + Results},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Redirections);
        Dir.Write("log.txt", "KEEP\n");
        EXPECT_EQ(Shell(std::string("$Q -n 3 --quiet ") + Case.Redirections), 0);
        EXPECT_EQ(ReadFile(Dir / "log.txt"), Case.Log);
        EXPECT_EQ(Files(Dir.Path), (std::set<std::string>{"InputData.txt", "log.txt", "reference.txt", "summary.txt"}));
    }
}

// Closed standard descriptors are not handed to the results file: the
// progress line and the summary cannot end up in it.
TEST_F(Faults, ClosedStandardDescriptorsStayOutOfTheOutputs)
{
    const std::string Results = Reference("-n 20000");
    for (const char* Closed : {"2>&- >/dev/null", ">&-", "<&- >/dev/null", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(Closed);
        fs::remove(Dir / "out.txt");
        EXPECT_EQ(Shell(std::string("$Q -n 20000 --progress --quiet -o out.txt ") + Closed), 0);
        EXPECT_EQ(ReadFile(Dir / "out.txt"), Results);
    }
}

// The folder of one output moved away while the run goes on: the rename
// would fail, which the run finds before it replaces any file.
TEST_F(Faults, AFolderMovedDuringTheRunKeepsEveryOldFile)
{
    fs::create_directory(Dir / "pd");
    Dir.Write("out.txt", Old);
    Dir.Write("pd/pairs.txt", "old pairs");
    const pid_t Child = Start({}, {"-n", "1000000", "--quiet", "-o", "out.txt", "--pairs", "pd/pairs.txt"});
    ASSERT_TRUE(AwaitTemporary(Dir / "pd", "pairs.txt"));
    fs::rename(Dir / "pd", Dir / "moved");
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Status;
    EXPECT_EQ(ReadFile(Dir / "stderr.txt"), "quarvel-cli: Pairs file \"pd/pairs.txt\": Its folder was moved or removed "
                                            "during the run; no file was replaced.\n");
    EXPECT_EQ(ReadFile(Dir / "stdout.txt"), "");
    EXPECT_EQ(ReadFile(Dir / "out.txt"), Old);
    EXPECT_EQ(ReadFile(Dir / "moved/pairs.txt"), "old pairs");
    EXPECT_EQ(Files(Dir.Path), (std::set<std::string>{"InputData.txt", "moved", "out.txt", "stderr.txt", "stdout.txt"}));
    EXPECT_EQ(Files(Dir / "moved"), std::set<std::string>{"pairs.txt"});
}

// A signal the program was started ignoring stays ignored: the run completes.
TEST_F(Faults, ASignalIgnoredAtTheStartStaysIgnored)
{
    const std::string Results = Reference("-n 1000000");
    const struct {
        std::vector<std::string> Launcher;
        int Signal;
    } Cases[] = {
        {{"nohup"}, SIGHUP},
        {{"sh", "-c", "trap '' TERM INT; exec \"$0\" \"$@\""}, SIGTERM},
        {{"sh", "-c", "trap '' TERM INT; exec \"$0\" \"$@\""}, SIGINT},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(strsignal(Case.Signal));
        Dir.Write("out.txt", Old);
        const pid_t Child = Start(Case.Launcher, {"-n", "1000000", "--quiet", "-o", "out.txt"});
        ASSERT_TRUE(AwaitTemporary(Dir.Path, "out.txt"));
        ::kill(Child, Case.Signal);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
        EXPECT_EQ(ReadFile(Dir / "out.txt"), Results);
    }
}

// A large matrix: long blocks of randomizations and many tables to fill, yet
// the progress line comes soon and keeps coming; an interrupt still removes
// the temporary at once.
TEST_F(Faults, ProgressKeepsComingOnALargeMatrix)
{
    std::string Matrix;
    for (int i = 0; i < 500; ++i) {
        for (int k = 0; k < 24; ++k) {
            if (k) Matrix += '\t';
            Matrix += std::to_string(1 + (i * 7 + k * k * 3 + i * k) % 23);
        }
        Matrix += '\n';
    }
    Dir.Write("large.txt", Matrix);
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const TClock::time_point Begin = TClock::now();
    const pid_t Child = ::fork();
    if (Child == 0) {
        DefaultEndSignals();
        if (::chdir(Dir.Path.c_str()) != 0) ::_exit(127);
        ::dup2(Pipe[1], 2);
        ::close(Pipe[0]);
        ::execl(QUARVEL_CLI, QUARVEL_CLI, "large.txt", "--as-is", "--quiet", "--progress", "-n", "20000", "-o", "out.txt",
                nullptr);
        ::_exit(127);
    }
    ::close(Pipe[1]);
    std::vector<double> Shown;  // seconds since the start
    for (pollfd Poll{Pipe[0], POLLIN, 0}; ::poll(&Poll, 1, 100) >= 0;) {
        const double Now = std::chrono::duration<double>(TClock::now() - Begin).count();
        char Buffer[4096];
        if ((Poll.revents & POLLIN) && ::read(Pipe[0], Buffer, sizeof Buffer) > 0) Shown.push_back(Now);
        if (Now > 4) break;
    }
    const TClock::time_point Stop = TClock::now();
    ::kill(Child, SIGINT);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ::close(Pipe[0]);
    EXPECT_LT(std::chrono::duration<double>(TClock::now() - Stop).count(), 1.0);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGINT) << Status;
    EXPECT_EQ(Files(Dir.Path), (std::set<std::string>{"InputData.txt", "large.txt"}));
    // The line is redrawn every 0.2 s at most; the machine may be busy.
    ASSERT_FALSE(Shown.empty());
    EXPECT_LT(Shown.front(), 2.0);
    for (size_t i = 1; i < Shown.size(); ++i) EXPECT_LT(Shown[i] - Shown[i - 1], 1.0) << "after " << Shown[i - 1] << " s";
}

// Whole numbers of the command line are decimal, leading zeros or not.
TEST_F(Faults, WholeNumbersAreDecimal)
{
    const struct {
        const char* Leading;
        const char* Plain;
    } Cases[] = {{"-n 20 --seed 010", "-n 20 --seed 10"}, {"-n 20 --seed 09", "-n 20 --seed 9"},
                 {"-n 010", "-n 10"},
                 {"-n 20 --threads 02 --table-memory 010", "-n 20 --threads 2 --table-memory 10"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Leading);
        EXPECT_EQ(Reference(Case.Leading), Reference(Case.Plain));
    }
}

// In a folder with the sticky bit, another user's file cannot be replaced
// even where it may be written: refused before the first randomization.
TEST_F(Faults, AnotherUsersFileInAStickyFolderIsRefusedAtOnce)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the test runs the program as another user (nobody)";
    const TempFolder Sticky;
    ::chmod(Sticky.Path.c_str(), 01777);
    const std::string Target = Sticky.Write("out.txt", Old);
    ::chmod(Target.c_str(), 0666);  // root's file, writable by all
    ::chmod(Dir.Path.c_str(), 0755);
    const TClock::time_point Begin = TClock::now();
    const int Code = Shell("timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups $Q -n 100000000 --quiet -o '" +
                           Target + "' >stdout.txt 2>stderr.txt");
    EXPECT_LT(std::chrono::duration<double>(TClock::now() - Begin).count(), 10.0);
    EXPECT_EQ(Code, 1);
    EXPECT_EQ(ReadFile(Dir / "stderr.txt"), "quarvel-cli: Results file \"" + Target +
                                                "\": File access denied: it belongs to another user, and its "
                                                "folder lets only the owner replace it.\n");
    EXPECT_EQ(ReadFile(Target), Old);
    EXPECT_EQ(Files(Sticky.Path), std::set<std::string>{"out.txt"});
}

// An input that never ends, or one far larger than any matrix, is refused
// at once instead of filling the memory.
TEST_F(Faults, EndlessAndHugeInputsAreRefused)
{
    ::truncate(Dir.Write("sparse.txt", "").c_str(), off_t{300} << 20);
    const std::string Device = "It is a device, not a file; give the name of a file, a pipe or a terminal.\n";
    const std::string Large = "File too large: over 256 MiB, far more than any matrix or list of names (10 000 "
                              "species x 1000 intervals take 130 MB); give the name of the right file.\n";
    const struct {
        const char* Command;
        std::string Err;
    } Cases[] = {
        {"$Q /dev/zero", "quarvel-cli: Input file \"/dev/zero\": " + Device},
        {"$Q /dev/urandom", "quarvel-cli: Input file \"/dev/urandom\": " + Device},
        {"$Q --pairs p.txt --names /dev/zero", "quarvel-cli: Names file \"/dev/zero\": " + Device},
        {"$Q sparse.txt", "quarvel-cli: Input file \"sparse.txt\": " + Large},
        {"yes 1 | $Q /dev/stdin", "quarvel-cli: Input file \"/dev/stdin\": " + Large},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        EXPECT_EQ(Shell(std::string("timeout 60 ") + Case.Command + " -n 10 -o out.txt >stdout.txt 2>stderr.txt"), 1);
        EXPECT_EQ(ReadFile(Dir / "stderr.txt"), Case.Err);
        EXPECT_FALSE(fs::exists(Dir / "out.txt"));
    }
}

// A limit on file size (setrlimit through ulimit -f, SIGXFSZ at its default):
// found before the run when the results file cannot fit, else met by the
// write; either way a message, every old file kept, no temporary left.
TEST_F(Faults, AFileSizeLimitIsAnErrorNamingTheFile)
{
    const struct {
        const char* Command;
        std::string Err;
    } Cases[] = {
        {"ulimit -f 100; $Q -n 100000",
         "quarvel-cli: Results file \"out.txt\": File too large: N = 100000 randomizations make it at least 1.5 MB, "
         "over the limit on file size (ulimit -f) of 102 kB; raise the limit or run fewer randomizations.\n"},
        {"ulimit -f 20; $Q -n 200",
         "quarvel-cli: Pairs file \"pairs.txt\": File too large for the limit on file size (ulimit -f); raise the "
         "limit or write less.\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        Dir.Write("out.txt", Old);
        Dir.Write("pairs.txt", "old pairs");
        EXPECT_EQ(Shell(std::string("(") + Case.Command +
                        " --quiet -o out.txt --pairs pairs.txt >stdout.txt 2>stderr.txt)"),
                  1);
        EXPECT_EQ(ReadFile(Dir / "stderr.txt"), Case.Err);
        EXPECT_EQ(ReadFile(Dir / "stdout.txt"), "");
        EXPECT_EQ(ReadFile(Dir / "out.txt"), Old);
        EXPECT_EQ(ReadFile(Dir / "pairs.txt"), "old pairs");
        EXPECT_EQ(Files(Dir.Path),
                  (std::set<std::string>{"InputData.txt", "out.txt", "pairs.txt", "stderr.txt", "stdout.txt"}));
    }
}

// What a run needs is checked before the first randomization: memory for
// its values (under a limit on the address space), disk for its results file
// (on a small file system of its own, where the system allows one).
TEST_F(Faults, AskingForMoreThanTheMachineHasFailsAtOnce)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    const bool OwnMount = Shell("unshare -m sh -c 'mount -t tmpfs -o size=1m tmpfs . ' 2>/dev/null") == 0;
    const struct {
        const char* Command;
        std::string Start, End;  // of standard error: the figures between them are the machine's
    } Cases[] = {
        {"ulimit -v 3000000; $Q -n 1e9",
         "quarvel-cli: N = 1000000000 randomizations need 16 GB of memory for their values, but the memory limit "
         "(ulimit -v) leaves ",
         " GB; run fewer randomizations or free memory.\n"},
        {"ulimit -v 3000000; $Q -n 2147483647",
         "quarvel-cli: N = 2147483647 randomizations need 34 GB of memory for their values, but the memory limit "
         "(ulimit -v) leaves ",
         " GB; run fewer randomizations or free memory.\n"},
        {"unshare -m sh -c 'mount -t tmpfs -o size=1m tmpfs small && cp out.txt small/ && \"$0\" -n 100000 -o "
         "small/out.txt --quiet; s=$?; cp small/out.txt small.txt; exit $s' $Q",
         "quarvel-cli: Results file \"small/out.txt\": Disk full: N = 100000 randomizations make it at least 1.5 MB, "
         "and its disk has ",
         " free; free some space, write it elsewhere or run fewer randomizations.\n"},
    };
    fs::create_directory(Dir / "small");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        if (std::string(Case.Command).starts_with("unshare") && !OwnMount) continue;
        Dir.Write("out.txt", Old);
        Dir.Write("small.txt", Old);
        const TClock::time_point Begin = TClock::now();
        EXPECT_EQ(Shell(std::string("(") + Case.Command + " --quiet -o out.txt >stdout.txt 2>stderr.txt)"), 1);
        EXPECT_LT(std::chrono::duration<double>(TClock::now() - Begin).count(), 10.0);
        const std::string Err = ReadFile(Dir / "stderr.txt");
        EXPECT_TRUE(Err.starts_with(Case.Start) && Err.ends_with(Case.End)) << Err;
        EXPECT_EQ(ReadFile(Dir / "out.txt"), Old);
        EXPECT_EQ(ReadFile(Dir / "small.txt"), Old);
    }
}

// Under a limit on the address space: the pair tests of many species are
// counted before the run and refused with the figures and without --pairs'
// need; what stays within the limit runs, its JSON report streamed pair by
// pair rather than held whole (400 species: 79 800 pairs, 140 MB of JSON,
// which took 800 MB); and a batch of 2000 small groups holds the values and
// results of the groups at work only (N = 16 000: it took 600 MB).
TEST_F(Faults, PairsAndManyGroupsRunWithinTheMemoryTheyAreCountedFor)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    std::string Matrix, Matrix400;
    uint64_t Draw = 1;
    for (int Row = 0; Row < 1000; ++Row) {
        if (Row == 400) Matrix400 = Matrix;
        for (int Column = 0; Column < 24; ++Column) {
            Draw = Draw * 6364136223846793005u + 1442695040888963407u;
            Matrix += std::to_string(1 + (Draw >> 40) % 1000) + (Column < 23 ? "\t" : "\r\n");
        }
    }
    Dir.Write("m1000.txt", Matrix);
    Dir.Write("m400.txt", Matrix400);
    std::string Records = "g,s,t\n";
    for (int g = 0; g < 2000; ++g)
        for (const char* Species : {"owl", "bat", "fox"})
            for (int k = 0; k < 5; ++k)
                Records.append("g").append(std::to_string(g)).append(",").append(Species).append(",0.").append(
                    std::to_string((g * 7 + k * 13 + Species[0]) % 97 + 1) + "\n");
    Dir.Write("records.csv", Records);
    const std::string Pairs = " -n 10 --rescale --threads 1 --table-memory 0 --pairs p.tsv --json --quiet -o r.txt";

    const TClock::time_point Begin = TClock::now();
    EXPECT_EQ(Shell("(ulimit -v 300000; $Q m1000.txt" + Pairs + " >stdout.txt 2>stderr.txt)"), 1);
    EXPECT_LT(std::chrono::duration<double>(TClock::now() - Begin).count(), 5.0);
    const std::string Err = ReadFile(Dir / "stderr.txt");
    // The pair tests' 80-bit moments are 16-byte aligned as x87 long doubles, 8 as the software type.
    const std::string Needs = PortableExt ? "465 MB of memory (160 bytes for the values of N = 10 randomizations, 117 MB "
                                            "for the exact tests and 348 MB"
                                          : "477 MB of memory (160 bytes for the values of N = 10 randomizations, 117 MB "
                                            "for the exact tests and 360 MB";
    EXPECT_TRUE(Err.starts_with("quarvel-cli: The run needs " + Needs +
                                " for the tests of 499500 pairs), but the memory limit (ulimit -v) leaves "))
        << Err;
    EXPECT_TRUE(Err.ends_with(" MB; free memory or run fewer species or randomizations at once; without --pairs it "
                              "needs 117 MB.\n"))
        << Err;
    EXPECT_FALSE(fs::exists(Dir / "r.txt"));

    EXPECT_EQ(Shell("(ulimit -v 500000; $Q m400.txt" + Pairs + " >stdout.txt 2>stderr.txt)"), 0)
        << ReadFile(Dir / "stderr.txt");
    const std::string Json = ReadFile(Dir / "stdout.txt");
    EXPECT_GT(Json.size(), 100'000'000u);
    EXPECT_TRUE(Json.ends_with("\n    }\n  ]\n}\n"));

    EXPECT_EQ(Shell("(ulimit -v 400000; $Q --records records.csv --species-column s --time-column t --group-column g "
                    "--intervals 4 -n 16000 --threads 2 --quiet -o out >/dev/null 2>stderr.txt)"),
              0)
        << ReadFile(Dir / "stderr.txt");
    EXPECT_EQ(Files(Dir / "out").size(), 2000u);
}

// Standard output that fails keeps every old file: it is written before the
// first output is replaced.
TEST_F(Faults, AFailedReportKeepsEveryOldFile)
{
    const struct {
        const char* Command;
        const char* Err;
    } Cases[] = {
        {"$Q -n 2000 --quiet -o out.txt --pairs pairs.txt >/dev/full 2>stderr.txt",
         "quarvel-cli: standard output: Disk full.\n"},
        {"{ $Q -n 200000 --quiet -o out.txt --pairs pairs.txt 2>stderr.txt; echo $? >code.txt; } | true; exit "
         "$(cat code.txt)",
         "quarvel-cli: standard output: Broken pipe: the program reading it has ended.\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        Dir.Write("out.txt", Old);
        Dir.Write("pairs.txt", "old pairs");
        EXPECT_EQ(Shell(Case.Command), 1);
        EXPECT_EQ(ReadFile(Dir / "stderr.txt"), Case.Err);
        EXPECT_EQ(ReadFile(Dir / "out.txt"), Old);
        EXPECT_EQ(ReadFile(Dir / "pairs.txt"), "old pairs");
        fs::remove(Dir / "code.txt");
        EXPECT_EQ(Files(Dir.Path), (std::set<std::string>{"InputData.txt", "out.txt", "pairs.txt", "stderr.txt"}));
    }
}

// Each error is one sentence: what, where, and what to do.
TEST_F(Faults, MessagesSayWhatWhereAndWhatToDo)
{
    fs::create_directory(Dir / "folder");
    fs::create_symlink("loop.txt", Dir / "loop.txt");
    Dir.Write("open.csv", "species,a,b\nfox,50,50\n\"hen,40,60\nowl,10,90\n");
    Dir.Write("utf16.csv", std::string("\xFF\xFEs\0,\0a\0\n\0", 10));
    Dir.Write("tiny.txt", "1e-320 2e-320\n1 2\n");
    Dir.Write("twice.csv", "species,a,b,c\nfox,50,50,0\nhen,40,60,0\nfox,30,70,0\n");
    Dir.Write("afile", "");
    fs::create_symlink("gone/folder", Dir / "dangling");
    fs::create_directory(Dir / "sub");
    fs::copy_file(Dir / "InputData.txt", Dir / "sub" / "b.txt");
    const std::string Long(300, 'x');
    const struct {
        std::string Arguments;
        int Code;
        std::string Err;
    } Cases[] = {
        {"InputData.txt sub/b.txt -n 10 -o afile", 1,
         "quarvel-cli: Results folder \"afile\": It is a file, not a folder; with several groups, -o names the folder "
         "of their results files (made if missing): give a folder's name.\n"},
        {"InputData.txt sub/b.txt -n 10 -o dangling", 1,
         "quarvel-cli: Results folder \"dangling\": It is a symbolic link to something that does not exist; with "
         "several groups, -o names the folder of their results files (made if missing): give a folder's name.\n"},
        {"InputData.txt sub/b.txt -n 10 -o nodir/sub", 1,
         "quarvel-cli: Results folder \"nodir/sub\": There is no folder \"nodir\"; check the path, and make an "
         "output's folders before the run.\n"},
        {"-n 10 -o afile/r.txt", 1,
         "quarvel-cli: Results file \"afile/r.txt\": \"afile\" is a file, not a folder; check the path.\n"},
        {"-n 10 -o dangling/r.txt", 1,
         "quarvel-cli: Results file \"dangling/r.txt\": The folder \"dangling\" is a symbolic link to something that "
         "does not exist; check the path or the link.\n"},
        {"-n 10 -o " + Long + ".txt", 1,
         "quarvel-cli: Results file \"" + Long + ".txt\": A part of the name is 304 bytes long, more than the 255 a "
         "file name may have; give a shorter name.\n"},
        {"InputData.txt sub/b.txt -n 10 -o sub", 1,
         "quarvel-cli: Results file \"sub/b.txt\": It would overwrite the input file; give the results file another "
         "name.\n"},
        {"InputData.txt sub/b.txt -n 10 -o . --table sub/../sub/b.txt", 1,
         "quarvel-cli: Table file \"sub/../sub/b.txt\": It would overwrite the input file \"sub/b.txt\"; give the "
         "table file another name.\n"},
        {"-o loop.txt", 1,
         "quarvel-cli: Results file \"loop.txt\": Too many levels of symbolic links; a link may lead back to "
         "itself.\n"},
        {"-o folder", 1, "quarvel-cli: Results file \"folder\": It is a folder; give the name of a file.\n"},
        {"folder", 1, "quarvel-cli: Input file \"folder\": It is a folder; give the name of a file.\n"},
        {"-o /dev/fd/9", 1,
         "quarvel-cli: Results file \"/dev/fd/9\": Bad file descriptor: it names descriptor 9, which is not "
         "open.\n"},
        {"open.csv", 1, "quarvel-cli: \"open.csv\", line 3, column 1: The quote that opens this field is never closed.\n"},
        {"utf16.csv", 1, "quarvel-cli: \"utf16.csv\": The file is in UTF-16 (little-endian); save it as UTF-8 or ASCII "
                         "text.\n"},
        {"tiny.txt --as-is", 1,
         "quarvel-cli: \"tiny.txt\": Species 1 (line 1) has values too small for the overlap (the largest is "
         "2e-320): Invalid floating point operation; --rescale scales each row to sum to 100.\n"},
        {"twice.csv --rescale", 0,
         "quarvel-cli: warning: 1 species has the name of an earlier one (species 3 (line 4, \"fox\") has the name "
         "of species 1 (line 2, \"fox\")); the pair table cannot tell them apart\n"},
        {"a.txt --shard 3/2", 2,
         "quarvel-cli: --shard: K/M names the process K of M, from 1 to M, not \"3/2\"; quarvel-cli --help lists "
         "the options.\n"},
        {"a.txt --shard 1/1000001", 2,
         "quarvel-cli: --shard: M is at most 1000000 processes, not 1000001; quarvel-cli --help lists the options.\n"},
        {"-n 5 -n 6", 2, "quarvel-cli: --iterations is given 2 times; give it once; quarvel-cli --help lists the "
                         "options.\n"},
        {"-n 9999999999999", 2, "quarvel-cli: The number of iterations must be at most 2147483647.\n"},
        {"--seed 4294967296", 2,
         "quarvel-cli: --seed: '4294967296' is not a whole number from 0 to 4294967295; quarvel-cli --help lists "
         "the options.\n"},
        {"-n ' 5'", 0, ""},
        {"-n '5 '", 0, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments);
        const std::string Command = "$Q " + Case.Arguments + " >stdout.txt 2>stderr.txt";
        EXPECT_EQ(Shell(Command + (Case.Arguments.starts_with("twice") ? "" : " --quiet")), Case.Code);
        std::string Err = ReadFile(Dir / "stderr.txt");
        if (Err.starts_with("Read ")) Err.erase(0, Err.find('\n') + 1);
        EXPECT_EQ(Err, Case.Err);
    }
}

}  // namespace
