// quarvel-cli: the analysis run of the window, for scripts and pipelines.
#include "Progress.h"
#include "Report.h"
#include "UntMain.h"
#include "InputTable.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The command line stands in for the window's three edits; the summary goes to
// standard output instead of the clipboard and the message box.
class TCliRun : public TFrmMainAnalysis {
public:
    std::string Input = "InputData.txt";
    std::string Output = "OutPutData.txt";
    std::string Iterations = "10000";
    std::string Summary;  // kept until the report files are written too

    TInputFormat Format = TInputFormat::Auto;
    bool Quiet = false;
    bool Rescale = false;
    bool DropEmpty = false;
    // Holds the species names: from --names, else from the table.
    TReport* Report = nullptr;

protected:
    // The window's reader and more: tables, positions in errors, the checks
    // and warnings, on standard error.
    void LoadInput(TExtMatrix& M) override
    {
        TInputMatrix In = ReadInputMatrix(Input, Format);
        Note("Read " + MatrixSizeText(In) + " from " + Input);
        // A names file of another length is refused where the run checks it.
        std::vector<std::string>& Names = Report->SpeciesNames();
        const bool NamesFileFits = !Names.empty() && Names.size() == In.M.size();
        const bool NamesFileWrong = !Names.empty() && !NamesFileFits;
        if (NamesFileFits) In.Names = Names;
        if (DropEmpty)
            for (const std::string& Species : DropEmptySpecies(In)) Note("left out " + Species + ": no activity");
        CheckMatrix(In);
        for (const std::string& Warning : InputWarnings(In, Rescale)) Note("warning: " + Warning);
        if (Rescale) RescaleRows(In);
        if (!NamesFileWrong) Names = In.Names;
        M = std::move(In.M);
    }
    std::string InputDataText() const override { return Input; }
    std::string OutPutDataText() const override { return Output; }
    std::string NumIteractionsText() const override { return Iterations; }
    void CopyToClipboard(const std::string&) override {}
    void ShowMessage(const std::string& Text) override { Summary = Text; }

private:
    void Note(const std::string& Line) const
    {
        if (!Quiet) std::cerr << (Line.starts_with("Read ") ? "" : "quarvel-cli: ") << Line << '\n';
    }
};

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

// Makes Iterations the text the run will read, or raises the run's error for it.
void CheckCount(std::string& Iterations)
{
    const std::string Digits = CountText(Iterations);
    int32_t N = 0;
    try {
        N = StrToInt(Digits);
    } catch (const EQuarvelError&) {
        StrToInt(Iterations);  // the message names the text as it was given
        throw;
    }
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    Iterations = Digits;
}

// Every line but the one about the clipboard, with LF line ends.
void PrintSummary(const std::string& Summary, std::ostream& Out)
{
    std::string Line;
    int Number = 0;
    for (size_t Pos = 0; Pos <= Summary.size(); ++Pos) {
        if (Pos < Summary.size() && Summary[Pos] != '\r') {
            Line += Summary[Pos];
            continue;
        }
        if (++Number != 14) Out << Line << '\n';
        Line.clear();
    }
}

// Standard output may be a full disk or a closed pipe like any file: a report
// that did not arrive whole is a failed run.
void WriteStandardOutput(const std::string& Text)
{
    size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Wrote = ::write(STDOUT_FILENO, Text.data() + Done, Text.size() - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote < 0) throw EQuarvelError("standard output: " + InOutErrorMessage(errno, ""));
        Done += static_cast<size_t>(Wrote);
    }
}

std::string ErrorText(const std::exception& Error)
{
    if (dynamic_cast<const std::bad_alloc*>(&Error)) return "Out of memory";
    if (const auto* FileError = dynamic_cast<const EFileError*>(&Error)) return FileError->WithFileName();
    if (const auto* InputError = dynamic_cast<const EInputError*>(&Error)) return InputError->Located();
    return Error.what();
}

}  // namespace

int main(int argc, char** argv)
{
    TCliRun Run;
    uint32_t Seed = 0;

    CLI::App App{"Null-model test of temporal niche overlap: mean pairwise Pianka and Czekanowski\n"
                 "overlap of a species x time matrix against randomizations that mirror and\n"
                 "rotate each species' activity profile in circular time.",
                 "quarvel-cli"};
    App.set_version_flag("--version", std::string("quarvel-cli ") + QUARVEL_VERSION);
    App.add_option("INPUT", Run.Input, "Input matrix or table (species x time)")->capture_default_str();
    App.add_option("-o,--output", Run.Output, "Results file, one line per randomization")->capture_default_str();
    App.add_option("-n,--iterations", Run.Iterations, "Number of randomizations")->capture_default_str();
    App.add_option("--seed", Seed, "Seed of the random generator before the first draw")
        ->capture_default_str()
        ->check(CLI::Range(uint64_t{0}, uint64_t{4294967295}));
    App.add_option("--threads", Run.Threads,
                   "Threads computing the randomizations (default: all cores; the results do not depend on it)")
        ->check(CLI::Range(1u, 256u));
    size_t TableMiB = DefaultTableMemory >> 20;
    App.add_option("--table-memory", TableMiB,
                   "MiB the tables of pair terms may take (0: none); the results do not depend on it")
        ->capture_default_str()
        ->check(CLI::Range(size_t{0}, size_t{1} << 20));
    std::string Format;
    App.add_option("--format", Format, "Read the input as a table (csv, tsv) or the matrix format (matrix)\n"
                                       "instead of by its name's ending (.csv, .tsv, anything else)")
        ->check(CLI::IsMember({"csv", "tsv", "matrix"}));
    App.add_flag("--rescale", Run.Rescale, "Scale each species' values to sum to 100 before the analysis");
    App.add_flag("--drop-empty", Run.DropEmpty, "Leave out species whose values are all zero");
    App.add_flag("--quiet", Run.Quiet, "No notes or warnings about the input on standard error");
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
    try {
        App.parse(argc, argv);
        if (!Format.empty()) Run.Format = InputFormatNamed(Format);
        CheckCount(Run.Iterations);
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
    Run.TableMemory = TableMiB << 20;
    std::setlocale(LC_ALL, "");
    SetRandomSeed(Seed);
    Run.NullModel = NullModelByName(NullModel);
    Run.Facts.Program = "quarvel-cli";
    Run.Facts.Version = QUARVEL_VERSION;
    RemoveTemporariesOnSignals();
    TProgressLine ProgressLine(std::cerr, ShowProgress   ? TProgressLine::TMode::Always
                                          : HideProgress ? TProgressLine::TMode::Never
                                          : ::isatty(STDERR_FILENO) ? TProgressLine::TMode::Auto
                                                                    : TProgressLine::TMode::Never);
    Run.Progress = [&](int32_t Done, int32_t Total) { ProgressLine.Update(Done, Total); };
    try {
        TReport Report(ReportOptions);
        Report.Prepare(Run);
        Run.Report = &Report;
        Run.BtnRunClick();
        ProgressLine.Clear();
        // Nothing reaches standard output unless every file was written.
        std::ostringstream Text;
        if (!ReportOptions.Json) PrintSummary(Run.Summary, Text);
        Report.Finish(Run, Text);
        WriteStandardOutput(Text.str());
    } catch (const std::exception& Error) {
        ProgressLine.Clear();
        // The report's own work after the run may run out of memory too.
        std::cerr << "quarvel-cli: " << ErrorDisplayText(ErrorText(Error)) << '\n';
        return 1;
    }
    return 0;
}
