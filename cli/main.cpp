// quarvel-cli: the analysis run of the window, for scripts and pipelines.
#include "Report.h"
#include "UntMain.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <clocale>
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

protected:
    std::string InputDataText() const override { return Input; }
    std::string OutPutDataText() const override { return Output; }
    std::string NumIteractionsText() const override { return Iterations; }
    void CopyToClipboard(const std::string&) override {}
    void ShowMessage(const std::string& Text) override { Summary = Text; }
};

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
    App.add_option("INPUT", Run.Input, "Input matrix file (species x time)")->capture_default_str();
    App.add_option("-o,--output", Run.Output, "Results file, one line per randomization")->capture_default_str();
    App.add_option("-n,--iterations", Run.Iterations, "Number of randomizations")->capture_default_str();
    App.add_option("--seed", Seed, "Seed of the random generator before the first draw")
        ->capture_default_str()
        ->check(CLI::Range(uint64_t{0}, uint64_t{4294967295}));
    App.add_option("--threads", Run.Threads,
                   "Threads computing the randomizations (default: all cores; the results do not depend on it)")
        ->check(CLI::Range(1u, 256u));
    TReportOptions ReportOptions;
    AddReportOptions(App, ReportOptions);
    try {
        App.parse(argc, argv);
    } catch (const CLI::ParseError& Error) {
        // --help and --version end here too, with 0; every usage error with 2.
        const int Code = App.exit(Error) == 0 ? 0 : 2;
        if (std::fflush(stdout) != 0 || !std::cout.flush()) {
            std::cerr << "quarvel-cli: " << ErrorDisplayText("standard output: " + InOutErrorMessage(errno, ""))
                      << '\n';
            return 1;
        }
        return Code;
    }

    // The window takes the locale from the environment; so does this program,
    // so that both write the same summary.
    std::setlocale(LC_ALL, "");
    SetRandomSeed(Seed);
    RemoveTemporariesOnSignals();
    try {
        TReport Report(ReportOptions, {Run.Input, Run.Output, Seed});
        Report.Prepare(Run);
        Run.BtnRunClick();
        // Nothing reaches standard output unless every file was written.
        std::ostringstream Text;
        if (!ReportOptions.Json) PrintSummary(Run.Summary, Text);
        Report.Finish(Run, Text);
        WriteStandardOutput(Text.str());
    } catch (const std::exception& Error) {
        // The report's own work after the run may run out of memory too.
        std::cerr << "quarvel-cli: " << ErrorDisplayText(ErrorText(Error)) << '\n';
        return 1;
    }
    return 0;
}
