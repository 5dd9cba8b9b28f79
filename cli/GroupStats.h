// What a group's report shows beyond its summary: the statistics of its null
// distributions, the exact tests and the pair test, each made once, on the
// group's own thread right after its run, so that the run's randomized values
// may go before the next group's come.
#pragma once

#include "cli/Command.h"
#include "engine/Analysis.h"
#include "stats/ExactTests.h"
#include "stats/NullStats.h"
#include "stats/PairTests.h"

#include <optional>
#include <vector>

struct TGroupStats {
    std::optional<TExactTests> Exact;  // whenever a report option shows them
    std::optional<TRunStats> Run;      // for --stats, --json, --plot and --table
    std::vector<TPairStats> Pairs;     // for --pairs
};

// The statistics Options ask for, of the group whose input and run these are;
// Pairs is the run's pair-test sink (with --pairs).
TGroupStats CalcGroupStats(const TReportOptions& Options, const TAnalysisInput& Input, const TAnalysisResult& Run,
                           const TPairTestSink* Pairs);

// One group's run and its statistics.
struct TGroupRun {
    TAnalysisResult Result;  // its randomized values kept only for a picture
    TGroupStats Stats;
};
