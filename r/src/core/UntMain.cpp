/*
 * Carries one analysis from the input matrix to the finished output files and the summary text.
 * The observed indices are computed first, because each randomization is tallied against them as
 * it arrives. The checks of the iteration count and the file names come before any output is
 * opened, and the outputs are put in place only after all of them are finished. The results stay
 * in the object's fields, where ExportResults and the host's extras read them.
 */
#include "UntMain.h"


#include <new>

namespace {

int32_t ReadIterationCount(const std::string& Text)
{
    const int32_t N = StrToInt(Text);
    // A negative count would turn into a huge size when Run casts it to size_t for RandIndexes.
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    return N;
}

}  // namespace

std::string BuildSummary(const TNicheIndex& ObsIndex, const TResCount& ResCount,
                         const std::string& DecimalSeparator)
{
    const auto N = [](uint32_t Count) { return std::to_string(Count); };
    const std::string Lines[] = {
        "Quarvel Null Model Finished!",
        "",
        "Observed Pianka Index: " + FormatGeneral(ObsIndex.Pianka, DecimalSeparator),
        "Observed Czechanowski Index: " + FormatGeneral(ObsIndex.Czechanowski, DecimalSeparator),
        "",
        "Pianka: Randomizations less than observed: " + N(ResCount.Pianka.Less),
        "Pianka: Randomizations equal to the observed: " + N(ResCount.Pianka.Equal),
        "Pianka: Randomizations higher than the observed: " + N(ResCount.Pianka.Higher),
        "",
        "Czechanowski: Randomizations less than observed: " + N(ResCount.Czechanowski.Less),
        "Czechanowski: Randomizations equal to the observed: " + N(ResCount.Czechanowski.Equal),
        "Czechanowski: Randomizations higher than the observed: " + N(ResCount.Czechanowski.Higher),
        "",
        "Analytical results copied to the clipboard (Use MS Word to paste)",
        "Detailed results exported to the file specified.",
    };
    std::string Summary;
    for (const std::string& Line : Lines) {
        // Compares addresses, not text, since several lines are empty; the CR goes between lines
        // and none follows the last.
        if (&Line != &Lines[0]) Summary += '\r';
        Summary += Line;
    }
    return Summary;
}

void TFrmMainAnalysis::BtnRunClick()
{
    // Memory that cannot be had, wherever the run needs it (a huge matrix, N
    // records, a worker's block), ends the run with its own message.
    try {
        Run();
    } catch (const std::bad_alloc&) {
        // Hosts then have one error type to catch. Run's locals, the output files among them, are
        // already destroyed when this is thrown.
        throw EQuarvelError("Out of memory");
    }
}

void TFrmMainAnalysis::Run()
{
    Facts.Begin(InputDataText(), OutPutDataText(), NullModel, Threads);
    TExtMatrix M;
    LoadInput(M);
    Facts.Species = M.size();
    Facts.Intervals = M.empty() ? 0 : M[0].size();
    ObsIndex = CalcNicheIndex(M);
    // The object can run again; without the reset the counts would add to those of the previous
    // run.
    ResCount = TResCount{};

    // Read after the matrix, so with both wrong the error in the matrix is the one reported.
    const int32_t N = ReadIterationCount(NumIteractionsText());
    Facts.Iterations = N;

    // No output may destroy an input or another output.
    std::vector<TRunFile> Inputs{{InputDataText(), "input file"}};
    std::vector<TRunFile> Outputs;
    if (WriteResultsFile) Outputs.push_back({OutPutDataText(), "results file"});
    // 1 with a results file, 0 without: the index in Outputs, and later in Files, where the
    // extras' own outputs begin.
    const size_t FirstExtra = Outputs.size();
    if (Extras) {
        for (TRunFile& File : Extras->Inputs()) Inputs.push_back(std::move(File));
        for (TRunFile& File : Extras->Outputs()) Outputs.push_back(std::move(File));
    }
    for (size_t o = 0; o < Outputs.size(); ++o) {
        for (const TRunFile& In : Inputs)
            if (SameFile(Outputs[o].Name, In.Name))
                throw EQuarvelError("The " + Outputs[o].Role + " would overwrite the " + In.Role);
        // Looking only at earlier outputs compares each pair once and never a file with itself.
        for (size_t Earlier = 0; Earlier < o; ++Earlier)
            if (SameFile(Outputs[Earlier].Name, Outputs[o].Name))
                throw EQuarvelError("The " + Outputs[Earlier].Role + " and the " + Outputs[o].Role +
                                    " are the same file");
    }
    // Opened before the work, so that an output that cannot be written fails at once.
    std::vector<std::unique_ptr<TOutputFile>> Files;
    for (const TRunFile& Out : Outputs) Files.push_back(std::make_unique<TOutputFile>(Out.Name, Out.Role));

    // Sized up front because the callback stores by index; this also drops the entries of an
    // earlier run.
    RandIndexes.assign(static_cast<size_t>(N), TNicheIndex{});
    if (RandomizationSink) RandomizationSink->Start(M, N);

    const TRunOptions Options{Threads, TableMemory, TEngine::Auto, NullModel};
    // t counts from 0, so Progress gets 1 after the first randomization and N after the last. It
    // is called last, when the entry is stored and tallied; an exception from it leaves Run before
    // any Commit.
    RunRandomizations(M, N, Options, [&](int32_t t, const TRandomization& R, const TNicheIndex& Index) {
        RandIndexes[static_cast<size_t>(t)] = Index;
        if (RandomizationSink) RandomizationSink->Add(R);
        Tally(Index.Pianka, ObsIndex.Pianka, ResCount.Pianka);
        Tally(Index.Czechanowski, ObsIndex.Czechanowski, ResCount.Czechanowski);
        if (Progress) Progress(t + 1, N);
    });

    // The results file was pushed first, so it is Files[0] whenever it is written.
    if (WriteResultsFile) ExportResults(*Files[0]);
    if (Extras) {
        std::vector<TOutputFile*> ExtraFiles;
        // Borrowed pointers in the order of Extras->Outputs(); Files keeps ownership and finishes
        // and commits them below.
        for (size_t f = FirstExtra; f < Files.size(); ++f) ExtraFiles.push_back(Files[f].get());
        Extras->WriteOutputs(*this, ExtraFiles);
    }
    // Every output complete before any target is replaced.
    for (const auto& File : Files) File->Finish();
    for (const auto& File : Files) File->Commit();
    Facts.End();

    const std::string Summary = BuildSummary(ObsIndex, ResCount, DecimalSeparator);
    // Reached only after every Commit has returned, so a run that fails earlier shows no summary.
    CopyToClipboard(Summary);
    ShowMessage(Summary);
}

void TFrmMainAnalysis::ExportResults(TOutputFile& File) const
{
    File.Write("Pianka\tCzechanowski");
    std::string Line;
    for (const TNicheIndex& Index : RandIndexes) {
        // Each row brings its line end in front, so the file has N + 1 lines and no line end after
        // the last.
        Line = "\r\n";
        Line += FormatFixed4(Index.Pianka);
        Line += '\t';
        Line += FormatFixed4(Index.Czechanowski);
        File.Write(Line);
    }
}
