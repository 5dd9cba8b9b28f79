// The report options of quarvel-cli: statistics of the null distribution, the
// per-pair test, the picture and JSON output, all from the run's single pass.
#pragma once

#include "stats/ExactTests.h"
#include "stats/NullStats.h"
#include "stats/PairTests.h"
#include "engine/Analysis.h"
#include "base/OutputFile.h"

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
    std::string Title;  // of the picture; empty for the default, which names the input
    double TieTolerance = DefaultTieTolerance;
    bool Table = false;  // a table of groups is written, with the exact tests
};

void AddReportOptions(CLI::App& App, TReportOptions& Options);

// The report's files are outputs of the run itself: checked against every
// other file and opened before the randomizations, written after them, and put
// in place together with the results file.
class TReport {
public:
    // A report of a batch's group (OwnFiles false) lists and writes no files of
    // its own: the batch writes its pair rows and its picture.
    explicit TReport(const TReportOptions& Options, bool OwnFiles = true);

    // What the picture's default title names: the input file, or the group.
    std::string Subject;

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
    // numbers in the text with DecimalSeparator. Group, when not empty, comes
    // first in the JSON object, which then takes one line.
    void Finish(const TAnalysisResult& Run, const std::string& DecimalSeparator, std::ostream& Out,
                const std::string& Group = {});
    // The statistics of the run, made once.
    const TRunStats& Stats(const TAnalysisResult& Run);
    // Makes now what Finish and the batch's tables will need (the statistics
    // also when Stats is set), so that the run's randomized values may go.
    void Settle(const TAnalysisResult& Run, bool Stats);
    // The picture's bytes, for the file PlotFile names.
    std::string Picture(const TAnalysisResult& Run, const std::string& PlotFile);
    // The pair table's data lines with Group before each, each ending in LF.
    std::string PairRows(const std::string& Group);
    // The names of the pair table and the JSON, in row order (empty: row numbers).
    std::vector<std::string>& SpeciesNames() { return Pairs.Names; }

private:
    const std::vector<TPairStats>& PairStats();

    TReportOptions Options;
    bool OwnFiles = true;
    TPairTestSink Pairs;
    std::optional<TExactTests> Exact;
    // Made once, when first needed.
    std::optional<TRunStats> RunStats;
    std::optional<std::vector<TPairStats>> PairTable;
};
