// The report options of quarvel-cli: statistics of the null distribution, the
// per-pair test, the picture and JSON output, all from the run's single pass.
#pragma once

#include "PairTests.h"
#include "UntMain.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

struct TReportOptions {
    bool Stats = false;
    bool Json = false;
    std::string PairsFile;
    std::string NamesFile;
    std::string PlotFile;
};

// The run's files, which no report file may replace.
struct TRunFiles {
    std::string Input;
    std::string Output;
};

void AddReportOptions(CLI::App& App, TReportOptions& Options);

class TReport {
public:
    TReport(const TReportOptions& Options, const TRunFiles& Files);

    // Before the run: reads the names, refuses report files that would replace
    // the input, the results or each other, and attaches the pair test.
    void Prepare(TFrmMainAnalysis& Run);
    // After the run: writes the pair table and the picture, then the statistics
    // (after the summary) or the JSON object to Out.
    void Finish(const TFrmMainAnalysis& Run, std::ostream& Out);

private:
    TReportOptions Options;
    TRunFiles Files;
    TPairTestSink Pairs;
};
