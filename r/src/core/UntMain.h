// The analysis run: the half of the main window that needs no window.
#pragma once

#include "Formats.h"
#include "NicheIndex.h"
#include "Randomizations.h"
#include "RunFacts.h"
#include "Shuffle.h"
#include "OutputFile.h"
#include "UntFuncs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How many randomizations of one index came out below, equal to and above the
// observed value. 32-bit, so that long runs do not wrap.
struct TPosResCount {
    uint32_t Less = 0;
    uint32_t Equal = 0;
    uint32_t Higher = 0;
};

struct TResCount {
    TPosResCount Pianka;
    TPosResCount Czechanowski;
};

// Adds one randomization's value to the counter it falls in: an exact
// comparison with the observed value, no tolerance.
inline void Tally(double Randomized, double Observed, TPosResCount& Count)
{
    if (Randomized < Observed)
        ++Count.Less;
    else if (Randomized == Observed)
        ++Count.Equal;
    else if (Randomized > Observed)
        ++Count.Higher;
}

// Receives every randomization of a run, in iteration order, on the run's
// thread, whatever the thread count; for analyses beyond the mean indices,
// made in the same pass.
class TRandomizationSink {
public:
    virtual ~TRandomizationSink() = default;
    // Called once before the first randomization, with the observed matrix.
    virtual void Start(const TExtMatrix& Observed, int32_t Iterations) = 0;
    // The row states; the matrix is built only if the sink asks for it.
    virtual void Add(const TRandomization& Randomized) = 0;
};

class TFrmMainAnalysis;

// A file of a run, with its part in the run as messages name it ("names file").
struct TRunFile {
    std::string Name;
    std::string Role;
};

// What a host adds to a run's files (quarvel-cli's report): inputs that no
// output may overwrite, and outputs that are opened with the results file,
// before the randomizations, and replace their targets together with it.
class TRunExtras {
public:
    virtual ~TRunExtras() = default;
    virtual std::vector<TRunFile> Inputs() const = 0;
    virtual std::vector<TRunFile> Outputs() const = 0;
    // After the randomizations and the results file: writes the content of
    // Outputs() into Files, in the same order.
    virtual void WriteOutputs(const TFrmMainAnalysis& Run, const std::vector<TOutputFile*>& Files) = 0;
};

// The 15 summary lines, joined by single CRs.
std::string BuildSummary(const TNicheIndex& ObsIndex, const TResCount& ResCount,
                         const std::string& DecimalSeparator);

// The main window's analysis: its run, its results and the results file. A host
// (the window, the command-line tool, a test) supplies the three texts of the
// window's edits and the two services a run ends with.
class TFrmMainAnalysis {
public:
    virtual ~TFrmMainAnalysis() = default;

    TNicheIndex ObsIndex;
    std::vector<TNicheIndex> RandIndexes;  // entry t - 1 belongs to iteration t
    TResCount ResCount;

    // The decimal separator of the summary's observed values.
    std::string DecimalSeparator = LocaleDecimalSeparator();
    // Optional; not owned.
    TRandomizationSink* RandomizationSink = nullptr;
    TRunExtras* Extras = nullptr;
    // Threads that compute the randomizations' indices (0 counts as 1). The
    // results are the same bits for any count.
    unsigned Threads = DefaultThreadCount();
    // Bytes the tables of pair terms may take; the results do not depend on it.
    size_t TableMemory = DefaultTableMemory;
    // Off for a host that keeps RandIndexes itself (the R package): the run
    // then neither names nor writes a results file.
    bool WriteResultsFile = true;
    // Optional; called on the run's thread after each randomization with the
    // number done so far and N. A host may end the run here by throwing.
    std::function<void(int32_t Done, int32_t Total)> Progress;
    // How the randomizations are drawn; Classic is the window's.
    TNullModel NullModel = TNullModel::Classic;
    // How the last run was made; the host sets Program and Version.
    TRunFacts Facts;

    // One analysis run: load, observe, check the count and the files, open the
    // outputs, randomize and tally, write the outputs and put them in place,
    // then hand the summary to the clipboard and the message box. Errors
    // propagate as EQuarvelError and end the run where they happen; the
    // outputs' targets then keep their old content.
    void BtnRunClick();
    // Writes RandIndexes as the results file's content.
    void ExportResults(TOutputFile& File) const;

protected:
    // Fills M from the input file; the window's reader unless a host reads more.
    virtual void LoadInput(TExtMatrix& M) { LoadMatrix(InputDataText(), M); }
    virtual std::string InputDataText() const = 0;
    virtual std::string OutPutDataText() const = 0;
    virtual std::string NumIteractionsText() const = 0;
    virtual void CopyToClipboard(const std::string& Text) = 0;
    virtual void ShowMessage(const std::string& Text) = 0;

private:
    void Run();
};
