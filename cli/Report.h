// The report options of quarvel-cli: statistics of the null distribution, the
// per-pair test, the picture and JSON output, all from the run's single pass.
#pragma once

#include "NullStats.h"
#include "PairTests.h"
#include "UntMain.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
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

// What the report says about the run besides its results.
struct TRunFacts {
    std::string Input;
    std::string Output;
    uint32_t Seed = 0;
};

void AddReportOptions(CLI::App& App, TReportOptions& Options);

// The report's files are outputs of the run itself: checked against every
// other file and opened before the randomizations, written after them, and put
// in place together with the results file.
class TReport : public TRunExtras {
public:
    TReport(const TReportOptions& Options, const TRunFacts& Facts);

    // Before the run: reads the names and attaches the pair test and the
    // report's files.
    void Prepare(TFrmMainAnalysis& Run);
    // After the run: the statistics (after the summary) or the JSON object.
    void Finish(const TFrmMainAnalysis& Run, std::ostream& Out);

    std::vector<TRunFile> Inputs() const override;
    std::vector<TRunFile> Outputs() const override;
    void WriteOutputs(const TFrmMainAnalysis& Run, const std::vector<TOutputFile*>& Files) override;

private:
    const TRunStats& Stats(const TFrmMainAnalysis& Run);

    TReportOptions Options;
    TRunFacts Facts;
    TPairTestSink Pairs;
    std::optional<TRunStats> RunStats;  // made once, when first needed
};
