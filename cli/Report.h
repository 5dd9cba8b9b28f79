// The report options of quarvel-cli: statistics of the null distribution, the
// per-pair test, the picture and JSON output, all from the run's single pass.
#pragma once

#include "NullStats.h"
#include "PairTests.h"
#include "UntMain.h"

#include <CLI/CLI.hpp>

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

void AddReportOptions(CLI::App& App, TReportOptions& Options);

// The report's files are outputs of the run itself: checked against every
// other file and opened before the randomizations, written after them, and put
// in place together with the results file.
class TReport : public TRunExtras {
public:
    explicit TReport(const TReportOptions& Options);

    // Before the run: reads the names and attaches the pair test and the
    // report's files.
    void Prepare(TFrmMainAnalysis& Run);
    // After the run: the statistics (after the summary) or the JSON object.
    void Finish(const TFrmMainAnalysis& Run, std::ostream& Out);

    std::vector<TRunFile> Inputs() const override;
    std::vector<TRunFile> Outputs() const override;
    void WriteOutputs(const TFrmMainAnalysis& Run, const std::vector<TOutputFile*>& Files) override;
    // The names of the pair table and the JSON, in row order (empty: row numbers).
    std::vector<std::string>& SpeciesNames() { return Pairs.Names; }

private:
    const TRunStats& Stats(const TFrmMainAnalysis& Run);
    const std::vector<TPairStats>& PairStats();

    TReportOptions Options;
    TPairTestSink Pairs;
    // Made once, when first needed.
    std::optional<TRunStats> RunStats;
    std::optional<std::vector<TPairStats>> PairTable;
};
