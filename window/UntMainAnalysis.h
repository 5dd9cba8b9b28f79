// What the main window does with the analysis, without the window: it reads
// the three edits, runs the analysis, writes the results file and hands the
// summary to the clipboard and the message box. The form supplies the texts
// and the two services; tests supply them without a display.
#pragma once

#include "engine/Analysis.h"
#include "base/Formats.h"

#include <string>
#include <vector>

class TFrmMainAnalysis {
public:
    virtual ~TFrmMainAnalysis() = default;

    // The last run's results; they stay until the next run replaces them.
    TNicheIndex ObsIndex;
    std::vector<TNicheIndex> RandIndexes;  // entry t - 1 belongs to iteration t
    TResCount ResCount;

    // The decimal separator of the summary's observed values.
    std::string DecimalSeparator = LocaleDecimalSeparator();
    // The window's random source: seed 0 when the program starts, continued by
    // every run, so that a fresh start repeats an analysis exactly.
    TRandomSource RandomSource;
    // Every thread; the results do not depend on the options.
    TRunOptions Options{.Threads = DefaultThreadCount()};

    // One analysis run: load, observe, read the count, check and open the
    // results file, randomize and tally, write the file and put it in place,
    // then hand the summary to the clipboard and the message box. Errors
    // propagate as EQuarvelError and end the run where they happen; the
    // results file then keeps its old content.
    void BtnRunClick();

protected:
    virtual std::string InputDataText() const = 0;
    virtual std::string OutPutDataText() const = 0;
    virtual std::string NumIteractionsText() const = 0;
    virtual void CopyToClipboard(const std::string& Text) = 0;
    virtual void ShowMessage(const std::string& Text) = 0;

private:
    void Run();
};
