// The report options of quarvel-cli: statistics of the null distribution, the
// per-pair test, the picture and JSON output, all from the run's single pass.
#pragma once

#include "PairTests.h"
#include "UntMain.h"

#include <CLI/CLI.hpp>

#include <cstdint>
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

class TReport {
public:
    TReport(const TReportOptions& Options, const TRunFacts& Facts);

    // Before the run: reads the names, refuses report files that would replace
    // the input, the results or each other, and attaches the pair test.
    void Prepare(TFrmMainAnalysis& Run);
    // After the run: writes the pair table and the picture, then the statistics
    // (after the summary) or the JSON object to Out.
    void Finish(const TFrmMainAnalysis& Run, std::ostream& Out);

    // The names of the pair table and the JSON, in row order (empty: row numbers).
    std::vector<std::string>& SpeciesNames() { return Pairs.Names; }
    // The matrix the run reads, for the JSON.
    void SetMatrixSize(size_t Species, size_t Intervals);

private:
    TReportOptions Options;
    TRunFacts Facts;
    TPairTestSink Pairs;
    size_t Species = 0, Intervals = 0;
};
