#include "window/UntMainAnalysis.h"

#include "base/OutputFile.h"
#include "stats/Summary.h"

#include <new>

namespace {

int32_t ReadIterationCount(const std::string& Text)
{
    const int32_t N = StrToInt(Text);
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    return N;
}

}  // namespace

void TFrmMainAnalysis::BtnRunClick()
{
    // The matrix and the outputs may need memory too, before the analysis
    // call itself turns a failed allocation into its message.
    try {
        Run();
    } catch (const std::bad_alloc&) {
        throw EQuarvelError(OutOfMemoryMessage);
    }
}

void TFrmMainAnalysis::Run()
{
    const std::string InputFile = InputDataText();
    const std::string ResultsFile = OutPutDataText();
    TAnalysisInput Input;
    LoadMatrix(InputFile, Input.Matrix);
    // The matrix's own errors come before those of the count and the files.
    ObsIndex = CalcNicheIndex(Input.Matrix);
    ResCount = TResCount{};
    Input.Iterations = ReadIterationCount(NumIteractionsText());
    Input.Options = Options;

    TRunOutputs Outputs;
    Outputs.Open({{InputFile, "input file"}}, {{ResultsFile, "results file"}});
    TAnalysisResult Result = RunAnalysis(Input, RandomSource);
    ObsIndex = Result.Observed;
    RandIndexes = std::move(Result.Randomized);
    ResCount = Result.Counts;
    ExportResults(RandIndexes, Outputs[0]);
    Outputs.Commit();

    const std::string Summary = BuildSummary(ObsIndex, ResCount, DecimalSeparator);
    CopyToClipboard(Summary);
    ShowMessage(Summary);
}
