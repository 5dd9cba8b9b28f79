// The report options of quarvel-cli: statistics of the null distribution, the
// per-pair test, the picture and JSON output, all from the run's single pass.
#pragma once

#include "ExactTests.h"
#include "NullStats.h"
#include "PairTests.h"
#include "Analysis.h"
#include "OutputFile.h"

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
    double TieTolerance = DefaultTieTolerance;
};

void AddReportOptions(CLI::App& App, TReportOptions& Options);

// The report's files are outputs of the run itself: checked against every
// other file and opened before the randomizations, written after them, and put
// in place together with the results file.
class TReport {
public:
    explicit TReport(const TReportOptions& Options);

    // Before the run: reads the names.
    void Prepare();
    // The pair test, when the report has one; attach it to the run.
    TRandomizationSink* Sink();
    std::vector<TRunFile> Inputs() const;
    std::vector<TRunFile> Outputs() const;
    // After the randomizations, before WriteOutputs: the exact tests of the
    // run's matrix, when the report shows them.
    void AddExactTests(const TAnalysisInput& Input);
    // After the randomizations: writes the content of Outputs() into
    // Files[First], Files[First + 1], ... in the same order.
    void WriteOutputs(const TAnalysisResult& Run, TRunOutputs& Files, size_t First);
    // After the run: the statistics (after the summary) or the JSON object,
    // numbers in the text with DecimalSeparator.
    void Finish(const TAnalysisResult& Run, const std::string& DecimalSeparator, std::ostream& Out);
    // The names of the pair table and the JSON, in row order (empty: row numbers).
    std::vector<std::string>& SpeciesNames() { return Pairs.Names; }

private:
    const TRunStats& Stats(const TAnalysisResult& Run);
    const std::vector<TPairStats>& PairStats();

    TReportOptions Options;
    TPairTestSink Pairs;
    std::optional<TExactTests> Exact;
    // Made once, when first needed.
    std::optional<TRunStats> RunStats;
    std::optional<std::vector<TPairStats>> PairTable;
};
