/*
 * Runs one analysis and reports it. The click handler wraps Run, which loads the matrix, computes
 * the observed indices and compares those of each randomization with them. Run fills ObsIndex,
 * ResCount and RandIndexes; the summary and the results file are made from these members, so both
 * come after the randomization loop.
 */
#include "UntMain.h"


#include <new>

namespace {

int32_t ReadIterationCount(const std::string& Text)
{
    const int32_t N = StrToInt(Text);
    // Run casts this count to size_t to size its records, so a negative number must stop here: -1
    // would become an enormous length.
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    return N;
}

}  // namespace

// A NaN on either side fails all three tests and raises no counter, so the three counts can add up
// to less than the number of calls.
void Tally(double Randomized, double Observed, TPosResCount& Count)
{
    if (Randomized < Observed)
        ++Count.Less;
    else if (Randomized == Observed)
        ++Count.Equal;
    else if (Randomized > Observed)
        ++Count.Higher;
}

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
        // The address tells the first line apart, so the loop must bind by reference; a copy would
        // never match. The separator goes between lines, not after the last.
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
        throw EQuarvelError("Out of memory");
    }
}

void TFrmMainAnalysis::Run()
{
    TExtMatrix M;
    LoadInput(M);
    ObsIndex = CalcNicheIndex(M);
    // Counts restart at zero, or a second run would add to those of the first.
    ResCount = TResCount{};

    const int32_t N = ReadIterationCount(NumIteractionsText());
    // Writing the results would destroy the data they came from.
    if (WriteResultsFile && SameFile(InputDataText(), OutPutDataText()))
        throw EQuarvelError("The results file would overwrite the input file");
    RandIndexes.assign(static_cast<size_t>(N), TNicheIndex{});
    if (RandomizationSink) RandomizationSink->Start(M, N);

    // t counts from 0, so N = 3 fills slots 0 to 2 and reports 1 to 3 done. The callback updates
    // shared counters without a lock, so calls to it must not overlap.
    RunRandomizations(M, N, Threads, [&](int32_t t, const TExtMatrix& R, const TNicheIndex& Index) {
        RandIndexes[static_cast<size_t>(t)] = Index;
        if (RandomizationSink) RandomizationSink->Add(R);
        Tally(Index.Pianka, ObsIndex.Pianka, ResCount.Pianka);
        Tally(Index.Czechanowski, ObsIndex.Czechanowski, ResCount.Czechanowski);
        RandomizationDone(t + 1);
    });

    if (WriteResultsFile) ExportResults();
    const std::string Summary = BuildSummary(ObsIndex, ResCount, DecimalSeparator);
    CopyToClipboard(Summary);
    ShowMessage(Summary);
}

void TFrmMainAnalysis::ExportResults()
{
    TOutFile File(OutPutDataText());
    // Each line goes to the system as soon as it is made, so a failure part-way
    // leaves the lines before it in the file.
    File.Write("Pianka\tCzechanowski");
    // The line break leads each row, so the file ends without one.
    for (const TNicheIndex& Index : RandIndexes)
        File.Write("\r\n" + FormatFixed4(Index.Pianka) + "\t" + FormatFixed4(Index.Czechanowski));
    File.Close();
}
