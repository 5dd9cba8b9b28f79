// quarvel-cli: the analysis run of the window, for scripts and pipelines.
#include "engine/Analysis.h"
#include "engine/Batch.h"
#include "base/Formats.h"
#include "cli/Groups.h"
#include "cli/KernelOverlap.h"
#include "input/InputTable.h"
#include "base/Numbers.h"
#include "base/OutputFile.h"
#include "plot/PlotModule.h"
#include "cli/Progress.h"
#include "stats/ReportFiles.h"
#include "cli/Report.h"
#include "base/Resources.h"
#include "stats/Summary.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The count as a script may write it: 1e5, 1e+05 and 2.5e3 are whole numbers
// too. Returns the digits of such a number, any other text as it is.
std::string CountText(const std::string& Text)
{
    if (Text.find_first_of("eE") == std::string::npos) return Text;
    try {
        const long double Value = ParseValue(Text.data(), Text.data() + Text.size());
        // Far beyond any valid count, but still exact as a long long.
        if (Value == std::trunc(Value) && std::fabs(Value) < 1e15L)
            return std::to_string(static_cast<long long>(Value));
    } catch (const EQuarvelError&) {
    }
    return Text;
}

// Text without the blanks around it: a count may come from a padded field.
std::string Trimmed(const std::string& Text)
{
    const size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos) return "";
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

// The count of the command line, or the run's error for it.
int32_t ReadCount(const std::string& Iterations)
{
    const std::string Text = Trimmed(Iterations);
    int32_t N = 0;
    try {
        N = StrToInt(CountText(Text));
    } catch (const EQuarvelError&) {
        // A whole number too large for a count, in either form.
        const std::string Digits = CountText(Text);
        if (Digits.find_first_not_of("0123456789") == std::string::npos && !Digits.empty())
            throw EQuarvelError("The number of iterations must be at most 2147483647");
        StrToInt(Iterations);  // the message names the text as it was given
        throw;
    }
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    return N;
}

// A whole number option read as a decimal, as -n: CLI11 would read "010" as
// octal 8 and refuse "09". The validator keeps CLI11's help text.
template <class T>
CLI::Validator DecimalRange(T Lo, T Hi)
{
    CLI::Validator Check(
        [Lo, Hi](std::string& Text) -> std::string {
            const std::string Digits = Trimmed(Text);
            unsigned long long Value = 0;
            const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
            if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size() || Value < Lo ||
                Value > Hi)
                return "'" + Text + "' is not a whole number from " + std::to_string(Lo) + " to " + std::to_string(Hi);
            Text = std::to_string(Value);
            return "";
        },
        "UINT in [" + std::to_string(Lo) + " - " + std::to_string(Hi) + "]");
    return Check;
}

// Every usage error as one line of this program: what was wrong, and where to
// look for the options.
std::string UsageErrorText(const CLI::App*, const CLI::Error& Error)
{
    return "quarvel-cli: " + std::string(Error.what()) + "; quarvel-cli --help lists the options.\n";
}

// An option given more than once is a mistake, not a choice of the last one
// (INPUT takes as many files as given).
void RefuseRepeatedOptions(const CLI::App& App)
{
    for (const CLI::Option* Option : App.get_options())
        if (Option->get_expected_max() == 1 && Option->count() > 1)
            throw CLI::ParseError(Option->get_name() + " is given " + std::to_string(Option->count()) +
                                      " times; give it once",
                                  CLI::ExitCodes::ArgumentMismatch);
}

// Descriptors 0 to 2 closed at the start would be taken by the first files
// the program opens: the progress line or the summary would end up in them.
void OpenStandardDescriptors()
{
    for (int Fd = 0; Fd <= 2; ++Fd)
        if (::fcntl(Fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0) std::_Exit(1);
}

// The window's summary without the line about the clipboard, with LF line ends.
void PrintSummary(const TAnalysisResult& Run, const std::string& DecimalSeparator, std::ostream& Out)
{
    for (const std::string& Line : SummaryResultLines(Run.Observed, Run.Counts, DecimalSeparator)) Out << Line << '\n';
    Out << '\n' << ResultsFileSummaryLine << '\n';
}

// The results file's lines take at least 15 bytes each ("0.1234<TAB>0.5678"
// and CR LF): a file that cannot fit on its disk or under the limit on file
// size fails before the first randomization, not after the last. A batch's
// Files results files, in one folder, must fit there together.
void CheckRoomForResults(int32_t N, const TOutputFile& File, size_t Files = 1)
{
    if (File.WritesDirectly()) return;
    const uint64_t Size = 19 + 15 * static_cast<uint64_t>(N);
    const std::string Needs = "N = " + std::to_string(N) + " randomizations make it at least " + SizeText(Size);
    if (const std::optional<uint64_t> Limit = FileSizeLimit(); Limit && Size > *Limit)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(EFBIG, File.FileName()),
                         "File too large: " + Needs + ", over the limit on file size (ulimit -f) of " +
                             SizeText(*Limit) + "; raise the limit or run fewer randomizations");
    const uint64_t All = Size * Files;
    const std::string AllNeed =
        Files == 1 ? Needs : Needs + ", " + std::to_string(Files) + " results files " + SizeText(All);
    if (const std::optional<uint64_t> Free = FreeSpaceFor(File.FileName()); Free && All > *Free)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(ENOSPC, File.FileName()),
                         "Disk full: " + AllNeed + ", and its disk has " + SizeText(*Free) +
                             " free; free some space, write it elsewhere or run fewer randomizations");
}

// Standard output may be a full disk or a closed pipe like any file: a report
// that did not arrive whole is a failed run.
void WriteStandardOutput(const std::string& Text)
{
    size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Wrote = ::write(STDOUT_FILENO, Text.data() + Done, Text.size() - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote < 0)
            throw EQuarvelError("standard output: " + (errno == EPIPE ? InOutErrorDetail(EPIPE, "")
                                                                      : InOutErrorMessage(errno, "")));
        Done += static_cast<size_t>(Wrote);
    }
}

// The arguments for CLI11, last first as it takes them. "--iterations=" is an
// empty count, as "-n ''" is, not a missing one: the count's own check names it.
std::vector<std::string> ArgumentsOf(int argc, char** argv)
{
    std::vector<std::string> Arguments;
    bool Options = true;
    for (int k = 1; k < argc; ++k) {
        std::string Argument = argv[k];
        if (Argument == "--") Options = false;
        if (Options && Argument == "--iterations=") {
            Arguments.push_back("--iterations");
            Arguments.push_back("");
        } else {
            Arguments.push_back(std::move(Argument));
        }
    }
    std::reverse(Arguments.begin(), Arguments.end());
    return Arguments;
}

// Everything a command line asks for.
struct TCommand {
    TInputOptions Input;
    std::vector<std::string> InputFiles;
    TRecordOptions Records;
    std::string Output = "OutPutData.txt";
    bool OutputGiven = false;
    int32_t N = 0;
    uint32_t Seed = 0;
    TRunOptions RunOptions;
    TReportOptions Report;
    std::string TableFile;
    std::string ActivityFile;
    unsigned ShardK = 1, ShardM = 1;
    bool Sharded = false;
    bool Several = false;  // the layout of a batch: a folder of results files, tables with a group column
    std::string DecimalSeparator;
    TKernelCommand Kernel;
    bool KernelRun = false;
};

// "K/M" with 1 <= K <= M.
std::string ParseShard(const std::string& Text, unsigned& K, unsigned& M)
{
    const size_t Slash = Text.find('/');
    const auto Number = [](const std::string& Part, unsigned& Value) {
        if (Part.empty() || Part.size() > 6 || Part.find_first_not_of("0123456789") != std::string::npos) return false;
        Value = static_cast<unsigned>(std::stoul(Part));
        return true;
    };
    if (Slash == std::string::npos || !Number(Text.substr(0, Slash), K) || !Number(Text.substr(Slash + 1), M) ||
        K < 1 || K > M)
        return "K/M names the process K of M (1 <= K <= M), not \"" + Text + "\"";
    return {};
}

// The table of groups: comma-separated for a name ending in .csv, else tab-separated.
char TableDelimiter(const std::string& File) { return PlotFileEndsWith(File, ".csv") ? ',' : '\t'; }

TGroupRow GroupRowOf(const std::string& Group, const TAnalysisResult& Run, const TRunStats& Stats)
{
    return {Group, Run.Facts.Species, Run.Facts.Intervals, Run.Facts.Iterations, Run.Facts.NullModel, Stats};
}

// The activity profiles of the groups, each row as its shares of the day in percent.
std::string ActivityPicture(const std::string& File, const std::string& Title, const std::vector<TGroup>& Groups,
                            bool Several)
{
    std::vector<TActivityPanel> Panels;
    for (const TGroup& Group : Groups) {
        TActivityPanel Panel;
        Panel.Title = Several ? Group.Label : std::string();
        for (size_t r = 0; r < Group.Analysis.Matrix.size(); ++r) {
            const TExtVector& Row = Group.Analysis.Matrix[r];
            long double Sum = 0;
            for (const long double V : Row) Sum += V;
            std::vector<double> Shares;
            for (const long double V : Row) Shares.push_back(static_cast<double>(Sum != 0 ? 100 * V / Sum : 0));
            Panel.Species.push_back(r < Group.Names.size() ? Group.Names[r] : std::to_string(r + 1));
            Panel.Shares.push_back(std::move(Shares));
        }
        Panels.push_back(std::move(Panel));
    }
    return DrawActivityPlot(File, Title, Panels);
}

std::string ActivityTitle(const std::string& Subject) { return "Activity over the day in " + Subject; }

// One input, or one group of records: the run as it always was, its outputs
// opened once the observed indices are known.
void RunLone(TCommand& C, TProgressLine& ProgressLine)
{
    TReport Report(C.Report);
    Report.Prepare();
    TGroup Group;
    if (C.Records.File.empty()) {
        Group = MatrixGroup(C.Input, Report.SpeciesNames());
    } else {
        Group = std::move(RecordGroups(C.Input, C.Records).front());
        Report.SpeciesNames() = Group.Names;
    }
    Group.Analysis.Iterations = C.N;
    Group.Analysis.Options = C.RunOptions;
    Group.ResultsFile = C.Output;
    Report.Subject = Group.Subject;

    // No output may destroy an input or another output; every one is
    // opened before the first randomization.
    std::vector<TRunFile> Inputs{{Group.Input, "input file"}}, Outputs{{C.Output, "results file"}};
    for (TRunFile& File : Report.Inputs()) Inputs.push_back(std::move(File));
    for (TRunFile& File : Report.Outputs()) Outputs.push_back(std::move(File));
    const size_t TableAt = Outputs.size();
    if (!C.TableFile.empty()) Outputs.push_back({C.TableFile, "table file"});
    const size_t ActivityAt = Outputs.size();
    if (!C.ActivityFile.empty()) Outputs.push_back({C.ActivityFile, "activity picture file"});
    TRunOutputs Files;
    const auto Open = [&] {
        Files.Open(Inputs, Outputs);
        CheckNamesCount(Report.SpeciesNames(), Group.Analysis.Matrix.size());
        CheckMemoryForValues(C.N, sizeof(TNicheIndex));
        CheckRoomForResults(C.N, Files[0]);
    };
    TAnalysisResult Run = RunGroup(Group, C.Seed, Report, Files, 0, Open, [&](int32_t Done, int32_t Total) {
        ProgressLine.Update(Done, Total);
    });
    if (!C.TableFile.empty()) {
        const char Delimiter = TableDelimiter(C.TableFile);
        Files[TableAt].Write(GroupTableHeader(Delimiter) +
                             GroupTableLine(GroupRowOf(Group.Name, Run, Report.Stats(Run)), Delimiter));
    }
    if (!C.ActivityFile.empty()) {
        Group.Names = Report.SpeciesNames();
        Files[ActivityAt].Write(ActivityPicture(C.ActivityFile, ActivityTitle(Group.Subject), {Group}, false));
    }
    Files.Finish();
    Run.Facts.End();
    ProgressLine.Clear();
    // Nothing reaches standard output unless every file was written, and no
    // file is replaced unless standard output took the report: a failure
    // anywhere keeps every old file. An output that is standard output itself
    // (/dev/stdout) got its bytes before the report.
    std::ostringstream Text;
    if (!C.Report.Json) PrintSummary(Run, C.DecimalSeparator, Text);
    Report.Finish(Run, C.DecimalSeparator, Text);
    WriteStandardOutput(Text.str());
    Files.Commit();
}

// PATH with "-Part" before its ending: "null.svg" and "zone 1" give "null-zone_1.svg".
std::string WithPart(const std::string& Path, const std::string& Part)
{
    const size_t Dot = Path.find_last_of('.');
    const size_t Slash = Path.find_last_of('/');
    const size_t At = Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash) ? Path.size() : Dot;
    return Path.substr(0, At) + "-" + Part + Path.substr(At);
}

// Makes the finished results files of a batch durable on a thread of its own,
// so that the groups' threads compute while the disk writes.
class TFinisher {
public:
    TFinisher() : Thread([this] { Work(); }) {}
    ~TFinisher() { Stop(); }
    void Add(TOutputFile& File)
    {
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Queue.push_back(&File);
        }
        Changed.notify_one();
    }
    // Once every file is finished: the first failure, if any.
    void Wait()
    {
        Stop();
        if (Error) std::rethrow_exception(Error);
    }

private:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Stopping = true;
        }
        Changed.notify_one();
        if (Thread.joinable()) Thread.join();
    }
    void Work()
    {
        std::unique_lock<std::mutex> Guard(Lock);
        for (;;) {
            Changed.wait(Guard, [this] { return Stopping || !Queue.empty(); });
            if (Queue.empty()) return;
            TOutputFile* File = Queue.front();
            Queue.pop_front();
            Guard.unlock();
            try {
                if (!Error) File->Finish();
            } catch (...) {
                Error = std::current_exception();
            }
            Guard.lock();
        }
    }

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TOutputFile*> Queue;
    bool Stopping = false;
    std::exception_ptr Error;  // written by the thread only, read after it ends
    std::thread Thread;
};

// The groups of a batch allocate and free the same sizes one after another
// (tables of pair terms, values): memory freed is kept for the next group,
// instead of going back to the system and coming back as fresh pages to be
// faulted in and zeroed.
void KeepFreedMemory()
{
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// Every output of a batch stays open until the end: as many files as groups.
void RaiseOpenFileLimit()
{
    rlimit Limit{};
    if (::getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur < Limit.rlim_max) {
        Limit.rlim_cur = Limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &Limit);
    }
}

// Several groups (or one process of a job array): the groups of this process
// run side by side, one thread each, every output opened before the first of
// them and all put in place together at the end.
void RunMany(TCommand& C, TProgressLine& ProgressLine)
{
    // Every group's input and its errors first, in order; a job array's
    // process reads only its own matrices.
    std::vector<TGroup> Groups;
    std::vector<TRunFile> Inputs;
    if (C.Records.File.empty()) {
        for (size_t g = C.ShardK - 1; g < C.InputFiles.size(); g += C.ShardM) {
            TInputOptions Input = C.Input;
            Input.File = C.InputFiles[g];
            std::vector<std::string> Names;
            Groups.push_back(MatrixGroup(Input, Names));
            Inputs.push_back({Input.File, "input file"});
        }
    } else {
        std::vector<TGroup> All = RecordGroups(C.Input, C.Records);
        for (size_t g = C.ShardK - 1; g < All.size(); g += C.ShardM) Groups.push_back(std::move(All[g]));
        Inputs.push_back({C.Records.File, "input file"});
    }
    for (const TGroup& Group : Groups) {
        // The matrix's own errors before any file is touched, as for one input.
        try {
            CalcNicheIndex(Group.Analysis.Matrix);
        } catch (const EQuarvelError& Error) {
            throw EQuarvelError("Group \"" + Group.Name + "\" (" + Group.Subject + "): " + Error.what());
        }
    }

    const TBatchPlan Plan = PlanBatch(Groups.size(), C.RunOptions.Threads);
    std::vector<TRunFile> Outputs;
    const size_t TableAt = Outputs.size();
    if (!C.TableFile.empty()) Outputs.push_back({C.TableFile, "table file"});
    const size_t PairsAt = Outputs.size();
    if (!C.Report.PairsFile.empty()) Outputs.push_back({C.Report.PairsFile, "pairs file"});
    const size_t ActivityAt = Outputs.size();
    if (!C.ActivityFile.empty()) Outputs.push_back({C.ActivityFile, "activity picture file"});
    std::vector<size_t> FirstOf;
    std::vector<std::string> FileParts;
    for (TGroup& Group : Groups) {
        const std::string Part = FileNamePart(Group.Name);
        if (std::find(FileParts.begin(), FileParts.end(), Part) != FileParts.end())
            throw EQuarvelError("Two groups would write the results file \"" + Part + ".txt\"; give the groups "
                                "names that differ in letters, digits, \".\", \"_\" or \"-\"");
        FileParts.push_back(Part);
        Group.Analysis.Iterations = C.N;
        Group.Analysis.Options = C.RunOptions;
        Group.Analysis.Options.Threads = Plan.ThreadsPerRun;
        // The groups at work share the tables' memory.
        Group.Analysis.Options.TableMemory = C.RunOptions.TableMemory / Plan.Workers;
        Group.ResultsFile = C.Output + "/" + Part + ".txt";
        FirstOf.push_back(Outputs.size());
        Outputs.push_back({Group.ResultsFile, "results file"});
        if (!C.Report.PlotFile.empty()) {
            Group.PlotFile = WithPart(C.Report.PlotFile, Part);
            Outputs.push_back({Group.PlotFile, "picture file"});
        }
    }

    RaiseOpenFileLimit();
    KeepFreedMemory();
    // A folder made for the results goes again when the batch fails, as it was not there before.
    struct TMadeFolder {
        std::string Name;
        bool Kept = false;
        ~TMadeFolder()
        {
            if (!Name.empty() && !Kept) ::rmdir(Name.c_str());
        }
    } Folder;
    if (!Groups.empty()) {
        if (::mkdir(C.Output.c_str(), 0777) == 0) Folder.Name = C.Output;
        else if (errno != EEXIST) RaiseInOutError(errno, C.Output, "results folder");
    }
    TRunOutputs Files;
    Files.Open(Inputs, Outputs);
    // The values of the groups at work, or of every group when pictures need
    // them; the results files, all of them on their disk.
    const uint64_t Held = C.Report.PlotFile.empty() ? Plan.Workers : Groups.size();
    CheckMemoryForValues(C.N, sizeof(TNicheIndex) * std::max<uint64_t>(Held, 1));
    if (!Groups.empty()) CheckRoomForResults(C.N, Files[FirstOf[0]], Groups.size());

    std::vector<std::unique_ptr<TReport>> Reports;
    for (const TGroup& Group : Groups) {
        TReportOptions Options = C.Report;
        if (!Options.Title.empty()) Options.Title += ": " + Group.Name;
        Reports.push_back(std::make_unique<TReport>(Options, false));
        Reports.back()->Subject = Group.Subject;
        Reports.back()->SpeciesNames() = Group.Names;
    }
    std::vector<TAnalysisResult> Runs(Groups.size());
    TFinisher Finisher;
    std::atomic<int64_t> Done{0};
    const int64_t Total = static_cast<int64_t>(Groups.size()) * C.N;
    RunBatch(
        Groups.size(), Plan,
        [&](size_t g) {
            int32_t Counted = 0;
            const auto Progress = [&](int32_t Now, int32_t All) {
                if (Now % 64 != 0 && Now != All) return;
                Done += Now - Counted;
                Counted = Now;
            };
            try {
                Runs[g] = RunGroup(Groups[g], C.Seed, *Reports[g], Files, FirstOf[g], nullptr, Progress);
            } catch (const EQuarvelError& Error) {
                throw EQuarvelError("Group \"" + Groups[g].Name + "\" (" + Groups[g].Subject + "): " + Error.what());
            }
            Finisher.Add(Files[FirstOf[g]]);
            Reports[g]->Settle(Runs[g], !C.TableFile.empty());
            if (C.Report.PlotFile.empty()) Runs[g].Randomized = {};
        },
        [&] {
            const int64_t Now = Done.load();
            ProgressLine.Update(Now == Total ? Now : Now - Now % 64, Total);
        });

    Finisher.Wait();

    // Qt draws on this thread only.
    if (!C.Report.PlotFile.empty())
        for (size_t g = 0; g < Groups.size(); ++g)
            Files[FirstOf[g] + 1].Write(Reports[g]->Picture(Runs[g], Groups[g].PlotFile));
    if (!C.ActivityFile.empty())
        Files[ActivityAt].Write(ActivityPicture(
            C.ActivityFile,
            !C.Report.Title.empty() ? C.Report.Title
            : C.Records.File.empty() ? std::string("Activity over the day")
                                     : ActivityTitle(BaseName(C.Records.File)),
            Groups, true));
    // Only the first process of a job array writes the tables' headers, so
    // that the processes' tables concatenate.
    const bool Header = C.ShardK == 1;
    if (!C.TableFile.empty()) {
        const char Delimiter = TableDelimiter(C.TableFile);
        std::string Table = Header ? GroupTableHeader(Delimiter) : std::string();
        for (size_t g = 0; g < Groups.size(); ++g)
            Table += GroupTableLine(GroupRowOf(Groups[g].Name, Runs[g], Reports[g]->Stats(Runs[g])), Delimiter);
        Files[TableAt].Write(Table);
    }
    if (!C.Report.PairsFile.empty()) {
        std::string Pairs;
        if (Header) {
            const std::string Lone = PairsFileText({}, {});
            Pairs = "Group\t" + Lone + "\n";
        }
        for (size_t g = 0; g < Groups.size(); ++g) Pairs += Reports[g]->PairRows(Groups[g].Name);
        Files[PairsAt].Write(Pairs);
    }
    Files.Finish();
    for (TAnalysisResult& Run : Runs) Run.Facts.End();
    ProgressLine.Clear();

    // As for one input: standard output first, then every file at once.
    std::ostringstream Text;
    for (size_t g = 0; g < Groups.size(); ++g) {
        if (C.Report.Json) {
            Reports[g]->Finish(Runs[g], C.DecimalSeparator, Text, Groups[g].Name);
            continue;
        }
        Text << (g > 0 ? "\n" : "") << "Group " << Groups[g].Name << ":\n";
        PrintSummary(Runs[g], C.DecimalSeparator, Text);
        Reports[g]->Finish(Runs[g], C.DecimalSeparator, Text);
    }
    WriteStandardOutput(Text.str());
    Files.Commit();
    Folder.Kept = true;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    // A reader of standard output that went away is a failed write, reported
    // before any output file is replaced.
    std::signal(SIGPIPE, SIG_IGN);
    TCommand C;
    std::string Iterations = "10000";
    C.RunOptions.Threads = DefaultThreadCount();
    std::string SeedText = "0";

    CLI::App App{"Null-model test of temporal niche overlap: mean pairwise Pianka and Czekanowski\n"
                 "overlap of a species x time matrix against randomizations that mirror and\n"
                 "rotate each species' activity profile in circular time.",
                 "quarvel-cli"};
    App.set_version_flag("--version", std::string("quarvel-cli ") + QUARVEL_VERSION);
    App.failure_message(UsageErrorText);
    App.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    App.add_option("INPUT", C.InputFiles,
                   "Input matrix or table (species x time); several: one group each, run side by side")
        ->default_str("InputData.txt")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* OutputOption =
        App.add_option("-o,--output", C.Output,
                       "Results file, one line per randomization; with several groups, the folder of\n"
                       "their results files (GROUP.txt)")
            ->capture_default_str();
    App.add_option("-n,--iterations", Iterations, "Number of randomizations")->capture_default_str();
    App.add_option("--seed", SeedText, "Seed of the random generator before the first draw")
        ->capture_default_str()
        ->type_name("UINT")
        ->check(DecimalRange(0ull, 4294967295ull));
    std::string ThreadsText;
    App.add_option("--threads", ThreadsText,
                   "Threads computing the randomizations (default: all cores; the results do not depend on it)")
        ->type_name("UINT")
        ->check(DecimalRange(1ull, 256ull));
    std::string TableMiBText;
    App.add_option("--table-memory", TableMiBText,
                   "MiB the tables of pair terms may take (0: none; default: 1 GiB or an eighth of the\n"
                   "memory, whichever is smaller); a run takes what its randomizations fill; the\n"
                   "results do not depend on it")
        ->type_name("UINT")
        ->check(DecimalRange(0ull, 1ull << 20));
    std::string Format;
    App.add_option("--format", Format, "Read the input as a table (csv, tsv) or the matrix format (matrix)\n"
                                       "instead of by its name's ending (.csv, .tsv, anything else)")
        ->check(CLI::IsMember({"csv", "tsv", "matrix"}));
    CLI::Option* Rescale =
        App.add_flag("--rescale", C.Input.Rescale, "Scale each species' values to sum to 100 before the analysis");
    App.add_flag("--as-is", C.Input.AsIs,
                 "Use the values as they are, as the window does, also when rows do not sum to 100")
        ->excludes(Rescale);
    App.add_flag("--drop-empty", C.Input.DropEmpty, "Leave out species whose values are all zero");
    App.add_flag("--quiet", C.Input.Quiet, "No notes or warnings about the input on standard error");
    bool ShowProgress = false, HideProgress = false;
    CLI::Option* Progress =
        App.add_flag("--progress", ShowProgress, "Show a progress line on standard error (default: on a terminal, for runs over a second)");
    App.add_flag("--no-progress", HideProgress, "Show no progress line")->excludes(Progress);
    std::string NullModel = "classic";
    App.add_option("--null", NullModel,
                   "Null model: classic (mirror, shift 0...C with C as 0), uniform (mirror, shift\n"
                   "0...C-1) or rotate (shift 0...C-1, never mirror)")
        ->capture_default_str()
        ->check(CLI::IsMember({"classic", "uniform", "rotate"}));
    AddReportOptions(App, C.Report);
    App.add_option("--table", C.TableFile,
                   "Write one row per group (observed values, statistics) to this table: comma-separated\n"
                   "for a name ending in .csv, else tab-separated");
    App.add_option("--plot-activity", C.ActivityFile,
                   "Draw the species' activity over the 24 hours into this .svg, .png or .pdf file\n"
                   "(one panel per group)")
        ->check(CLI::Validator(
            [](std::string& Name) {
                return IsPlotFileName(Name) ? std::string() : "the picture file must end in .svg, .png or .pdf";
            },
            "FILE.svg|FILE.png|FILE.pdf"));
    App.add_option("--records", C.Records.File,
                   "Read a table of records (one line per record, a header naming the columns)\n"
                   "instead of a matrix, and bin them as R's activity_matrix() does");
    // The options that say how to read and bin the records, meaningless without them.
    std::string IntervalsText = "24", MinRecordsText = "1";
    const std::vector<CLI::Option*> RecordOptions{
        App.add_option("--species-column", C.Records.Columns.Species, "The records' column of species"),
        App.add_option("--time-column", C.Records.Columns.Time, "The records' column of times of day, in --unit"),
        App.add_option("--group-column", C.Records.Columns.Group,
                       "The records' column of groups (site, zone, season): one matrix and test each"),
        App.add_option("--intervals", IntervalsText, "Intervals of the day the records are binned into")
            ->capture_default_str()
            ->type_name("UINT")
            ->check(DecimalRange(1ull, 100000ull)),
        App.add_option("--unit", C.Records.Unit,
                       "The times' unit: dayfraction (0...1), hours (0...24), radians (0...2 pi) or clock\n"
                       "(HH:MM or HH:MM:SS)")
            ->capture_default_str()
            ->check(CLI::IsMember({"dayfraction", "hours", "radians", "clock"})),
        App.add_option("--min-records", MinRecordsText, "Leave out species with fewer records (in each group)")
            ->capture_default_str()
            ->type_name("UINT")
            ->check(DecimalRange(1ull, 2147483647ull))};
    AddKernelOptions(App, C.Kernel, RecordOptions.back());
    std::string Shard;
    App.add_option("--shard", Shard,
                   "Run only the groups K, K+M, K+2M, ... (from 1) of the M processes of a job array;\n"
                   "only process 1 writes the headers of --table and --pairs")
        ->type_name("K/M");
    std::optional<size_t> TableMiB;
    try {
        App.parse(ArgumentsOf(argc, argv));
        RefuseRepeatedOptions(App);
        if (!Format.empty()) C.Input.Format = InputFormatNamed(Format);
        if (!C.Records.File.empty()) {
            if (!C.InputFiles.empty())
                throw CLI::ValidationError("INPUT", "not with --records, which reads a table of records instead");
            if (C.Records.Columns.Species.empty() || C.Records.Columns.Time.empty())
                throw CLI::ValidationError("--records", "needs --species-column and --time-column");
            if (C.Input.Format == TInputFormat::Matrix)
                throw CLI::ValidationError("--format", "a table of records is csv or tsv");
            if (C.Input.Rescale || C.Input.AsIs || C.Input.DropEmpty)
                throw CLI::ValidationError("--records", "the records' matrices are percentages with activity in "
                                                        "every row: --rescale, --as-is and --drop-empty do not apply");
        } else {
            for (const CLI::Option* Option : RecordOptions)
                if (Option->count() > 0)
                    throw CLI::ValidationError(Option->get_name(), "only with --records");
        }
        if (C.InputFiles.empty()) C.InputFiles.push_back("InputData.txt");
        if (!Shard.empty()) {
            const std::string Error = ParseShard(Shard, C.ShardK, C.ShardM);
            if (!Error.empty()) throw CLI::ValidationError("--shard", Error);
            C.Sharded = true;
        }
        C.OutputGiven = OutputOption->count() > 0;
        C.Report.Table = !C.TableFile.empty();
        C.Several = C.Sharded || C.InputFiles.size() > 1 || !C.Records.Columns.Group.empty();
        if (C.Several && !C.Report.NamesFile.empty())
            throw CLI::ValidationError("--names", "labels one matrix; with several groups the names come from each "
                                                  "table's column of names or from the records");
        C.N = ReadCount(Iterations);
        // Checked by their validators.
        C.Seed = static_cast<uint32_t>(std::stoul(SeedText));
        if (!TableMiBText.empty()) TableMiB = std::stoul(TableMiBText);
        if (!ThreadsText.empty()) C.RunOptions.Threads = static_cast<unsigned>(std::stoul(ThreadsText));
        C.Records.Intervals = std::stoul(IntervalsText);
        C.Records.MinRecords = std::stoull(MinRecordsText);
        C.KernelRun = KernelAsked(App, C.Kernel, C.Records);
    } catch (const CLI::ParseError& Error) {
        // --help and --version end here too, with 0; every usage error with 2.
        const int Code = App.exit(Error) == 0 ? 0 : 2;
        if (std::fflush(stdout) != 0 || !std::cout.flush()) {
            std::cerr << "quarvel-cli: " << ErrorDisplayText("standard output: " + InOutErrorMessage(errno, ""))
                      << '\n';
            return 1;
        }
        return Code;
    } catch (const EQuarvelError& Error) {
        std::cerr << "quarvel-cli: " << ErrorDisplayText(Error.what()) << '\n';
        return 2;
    }

    // The window takes the locale from the environment; so does this program,
    // so that both write the same summary.
    std::setlocale(LC_ALL, "");
    C.DecimalSeparator = LocaleDecimalSeparator();
    C.RunOptions.TableMemory = TableMiB ? *TableMiB << 20 : DefaultTableMemory();
    C.RunOptions.Model = NullModelByName(NullModel);
    RemoveTemporariesOnSignals();
    TProgressLine ProgressLine(std::cerr, ShowProgress   ? TProgressLine::TMode::Always
                                          : HideProgress ? TProgressLine::TMode::Never
                                          : ::isatty(STDERR_FILENO) ? TProgressLine::TMode::Auto
                                                                    : TProgressLine::TMode::Never);
    try {
        if (C.KernelRun) {
            RunKernelOverlap(C.Kernel, C.Input, C.Records, C.RunOptions.Threads, C.Seed);
        } else if (!C.Several) {
            C.Input.File = C.InputFiles.front();
            RunLone(C, ProgressLine);
        } else {
            if (!C.OutputGiven) C.Output = "OutPutData";
            RunMany(C, ProgressLine);
        }
    } catch (const std::exception& Error) {
        ProgressLine.Clear();
        // The report's own work after the run may run out of memory too.
        std::cerr << "quarvel-cli: " << InputHostErrorText(Error, TInputHost::Cli) << '\n';
        return 1;
    }
    return 0;
}
