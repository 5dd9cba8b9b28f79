// quarvel-cli: the analysis run of the window, for scripts and pipelines.
#include "base/OutputFile.h"
#include "cli/Command.h"
#include "cli/Process.h"
#include "cli/Progress.h"
#include "cli/Run.h"
#include "cli/FixWords.h"

#include <exception>
#include <iostream>
#include <variant>

int main(int argc, char** argv)
{
    PrepareProcess();
    std::variant<TCommand, int> Read = ReadCommand(argc, argv);
    if (const int* Status = std::get_if<int>(&Read)) return *Status;
    TCommand& C = std::get<TCommand>(Read);
    C.DecimalSeparator = TakeEnvironmentLocale();
    RemoveTemporariesOnSignals();
    TProgressLine ProgressLine(std::cerr, C.Progress);
    try {
        RunCommand(C, ProgressLine);
    } catch (const std::exception& Error) {
        ProgressLine.Clear();
        // The report's own work after the run may run out of memory too.
        std::cerr << "quarvel-cli: " << CliErrorText(Error) << '\n';
        return 1;
    }
    return 0;
}
