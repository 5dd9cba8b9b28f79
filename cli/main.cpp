// quarvel-cli: the analysis run of the window, for scripts and pipelines.
#include "Analysis.h"
#include "Formats.h"
#include "InputTable.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "Progress.h"
#include "Report.h"
#include "Resources.h"
#include "Summary.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// What a run of quarvel-cli reads, beyond the options of the analysis itself.
struct TInputOptions {
    std::string File = "InputData.txt";
    TInputFormat Format = TInputFormat::Auto;
    bool Quiet = false;
    bool Rescale = false;
    bool AsIs = false;
    bool DropEmpty = false;
};

void Note(const TInputOptions& Options, const std::string& Line)
{
    if (!Options.Quiet) std::cerr << (Line.starts_with("Read ") ? "" : "quarvel-cli: ") << Line << '\n';
}

// The window's reader and more: tables, positions in errors, the checks and
// warnings, on standard error. Names holds the names file's list, if any; it
// becomes the table's names unless the file's list is of another length
// (refused once the outputs are open).
TExtMatrix LoadInput(const TInputOptions& Options, std::vector<std::string>& Names)
{
    TInputMatrix In = ReadInputMatrix(Options.File, Options.Format);
    Note(Options, "Read " + MatrixSizeText(In) + " from " + Options.File);
    const bool NamesFileFits = !Names.empty() && Names.size() == In.M.size();
    const bool NamesFileWrong = !Names.empty() && !NamesFileFits;
    if (NamesFileFits) In.Names = Names;
    if (Options.DropEmpty)
        for (const std::string& Species : DropEmptySpecies(In)) Note(Options, "left out " + Species + ": no activity");
    CheckMatrix(In);
    // Rows that are not percentages are refused unless it is said how to take them.
    if (!Options.Rescale && !Options.AsIs) CheckRowSums(In);
    for (const std::string& Warning : InputWarnings(In, true)) Note(Options, "warning: " + Warning);
    if (Options.Rescale) RescaleRows(In);
    CheckMagnitudes(In);
    if (!NamesFileWrong) Names = In.Names;
    return std::move(In.M);
}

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

// An option given more than once is a mistake, not a choice of the last one.
void RefuseRepeatedOptions(const CLI::App& App)
{
    for (const CLI::Option* Option : App.get_options())
        if (Option->get_expected_max() > 0 && Option->count() > 1)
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
// size fails before the first randomization, not after the last.
void CheckRoomForResults(int32_t N, const TOutputFile& File)
{
    if (File.WritesDirectly()) return;
    const uint64_t Size = 19 + 15 * static_cast<uint64_t>(N);
    const std::string Needs = "N = " + std::to_string(N) + " randomizations make it at least " + SizeText(Size);
    if (const std::optional<uint64_t> Limit = FileSizeLimit(); Limit && Size > *Limit)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(EFBIG, File.FileName()),
                         "File too large: " + Needs + ", over the limit on file size (ulimit -f) of " +
                             SizeText(*Limit) + "; raise the limit or run fewer randomizations");
    if (const std::optional<uint64_t> Free = FreeSpaceFor(File.FileName()); Free && Size > *Free)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(ENOSPC, File.FileName()),
                         "Disk full: " + Needs + ", and its disk has " + SizeText(*Free) +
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

}  // namespace

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    // A reader of standard output that went away is a failed write, reported
    // before any output file is replaced.
    std::signal(SIGPIPE, SIG_IGN);
    TInputOptions Input;
    std::string Output = "OutPutData.txt";
    std::string Iterations = "10000";
    TRunOptions RunOptions{.Threads = DefaultThreadCount()};
    std::string SeedText = "0";

    CLI::App App{"Null-model test of temporal niche overlap: mean pairwise Pianka and Czekanowski\n"
                 "overlap of a species x time matrix against randomizations that mirror and\n"
                 "rotate each species' activity profile in circular time.",
                 "quarvel-cli"};
    App.set_version_flag("--version", std::string("quarvel-cli ") + QUARVEL_VERSION);
    App.failure_message(UsageErrorText);
    App.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    App.add_option("INPUT", Input.File, "Input matrix or table (species x time)")->capture_default_str();
    App.add_option("-o,--output", Output, "Results file, one line per randomization")->capture_default_str();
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
    std::string TableMiBText = std::to_string(DefaultTableMemory >> 20);
    App.add_option("--table-memory", TableMiBText,
                   "MiB the tables of pair terms may take (0: none); the results do not depend on it")
        ->capture_default_str()
        ->type_name("UINT")
        ->check(DecimalRange(0ull, 1ull << 20));
    std::string Format;
    App.add_option("--format", Format, "Read the input as a table (csv, tsv) or the matrix format (matrix)\n"
                                       "instead of by its name's ending (.csv, .tsv, anything else)")
        ->check(CLI::IsMember({"csv", "tsv", "matrix"}));
    CLI::Option* Rescale =
        App.add_flag("--rescale", Input.Rescale, "Scale each species' values to sum to 100 before the analysis");
    App.add_flag("--as-is", Input.AsIs,
                 "Use the values as they are, as the window does, also when rows do not sum to 100")
        ->excludes(Rescale);
    App.add_flag("--drop-empty", Input.DropEmpty, "Leave out species whose values are all zero");
    App.add_flag("--quiet", Input.Quiet, "No notes or warnings about the input on standard error");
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
    TReportOptions ReportOptions;
    AddReportOptions(App, ReportOptions);
    int32_t N = 0;
    uint32_t Seed = 0;
    size_t TableMiB = 0;
    try {
        App.parse(ArgumentsOf(argc, argv));
        RefuseRepeatedOptions(App);
        if (!Format.empty()) Input.Format = InputFormatNamed(Format);
        N = ReadCount(Iterations);
        // Checked by their validators.
        Seed = static_cast<uint32_t>(std::stoul(SeedText));
        TableMiB = std::stoul(TableMiBText);
        if (!ThreadsText.empty()) RunOptions.Threads = static_cast<unsigned>(std::stoul(ThreadsText));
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
    const std::string DecimalSeparator = LocaleDecimalSeparator();
    RunOptions.TableMemory = TableMiB << 20;
    RunOptions.Model = NullModelByName(NullModel);
    RemoveTemporariesOnSignals();
    TProgressLine ProgressLine(std::cerr, ShowProgress   ? TProgressLine::TMode::Always
                                          : HideProgress ? TProgressLine::TMode::Never
                                          : ::isatty(STDERR_FILENO) ? TProgressLine::TMode::Auto
                                                                    : TProgressLine::TMode::Never);
    try {
        TReport Report(ReportOptions);
        Report.Prepare();
        const TAnalysisInput Analysis{LoadInput(Input, Report.SpeciesNames()), N, RunOptions};

        // No output may destroy an input or another output; every one is
        // opened before the first randomization.
        std::vector<TRunFile> Inputs{{Input.File, "input file"}}, Outputs{{Output, "results file"}};
        for (TRunFile& File : Report.Inputs()) Inputs.push_back(std::move(File));
        for (TRunFile& File : Report.Outputs()) Outputs.push_back(std::move(File));
        TRunOutputs Files;
        TRunHooks Hooks;
        Hooks.Started = [&](const TNicheIndex&) {
            Files.Open(Inputs, Outputs);
            CheckNamesCount(Report.SpeciesNames(), Analysis.Matrix.size());
            CheckMemoryForValues(N, sizeof(TNicheIndex));
            CheckRoomForResults(N, Files[0]);
        };
        Hooks.Sink = Report.Sink();
        Hooks.Progress = [&](int32_t Done, int32_t Total) { ProgressLine.Update(Done, Total); };
        TRandomSource Source{Seed};
        TAnalysisResult Run = RunAnalysis(Analysis, Source, Hooks);
        Run.Facts.Program = "quarvel-cli";
        Run.Facts.Version = QUARVEL_VERSION;
        Run.Facts.Input = Input.File;
        Run.Facts.Output = Output;

        ExportResults(Run.Randomized, Files[0]);
        Report.AddExactTests(Analysis);
        Report.WriteOutputs(Run, Files, 1);
        Files.Finish();
        Run.Facts.End();
        ProgressLine.Clear();
        // Nothing reaches standard output unless every file was written, and
        // no file is replaced unless standard output took the report: a
        // failure anywhere keeps every old file. An output that is standard
        // output itself (/dev/stdout) got its bytes before the report.
        std::ostringstream Text;
        if (!ReportOptions.Json) PrintSummary(Run, DecimalSeparator, Text);
        Report.Finish(Run, DecimalSeparator, Text);
        WriteStandardOutput(Text.str());
        Files.Commit();
    } catch (const std::exception& Error) {
        ProgressLine.Clear();
        // The report's own work after the run may run out of memory too.
        std::cerr << "quarvel-cli: " << InputHostErrorText(Error, TInputHost::Cli) << '\n';
        return 1;
    }
    return 0;
}
