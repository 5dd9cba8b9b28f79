// The analysis as one call: a matrix, a count and a random source in; the observed
// indices, every randomization and the tallies out. The window, quarvel-cli,
// the R package, the tests and the benchmarks all run it through RunAnalysis.
#pragma once

#include "engine/NicheIndex.h"
#include "engine/Randomizations.h"
#include "engine/RunFacts.h"
#include "engine/Tally.h"
#include "base/UntFuncs.h"

#include <cstdint>
#include <functional>
#include <vector>

class TOutputFile;

struct TAnalysisInput {
    TExtMatrix Matrix;       // species in rows; must pass CalcNicheIndex
    int32_t Iterations = 0;  // N, at least 1
    TRunOptions Options;     // threads, tables, engine, null model: never the results
};

// What a host hears of a run while it goes on. Each is optional and called on
// the calling thread.
struct TRunHooks {
    // Once the observed indices are known, before the first randomization: a
    // host opens its outputs here, so that one that cannot be written fails
    // before the work and after the input's own errors.
    std::function<void(const TNicheIndex& Observed)> Started;
    // Sees every randomization, in iteration order; not owned.
    TRandomizationSink* Sink = nullptr;
    // After each randomization, with the number done and N, and again with
    // the same number at least every tenth of a second of work meanwhile
    // (from 0 before the first). May end the run by throwing.
    std::function<void(int32_t Done, int32_t Total)> Progress;
};

struct TAnalysisResult {
    TNicheIndex Observed;
    std::vector<TNicheIndex> Randomized;  // entry t - 1 belongs to iteration t
    TResCount Counts;
    // Everything but Program, Version, Input and Output, which are the host's.
    TRunFacts Facts;
};

// Observes Input.Matrix, then draws Input.Iterations randomizations from
// Source, indexes them and tallies them against the observed values. Source
// is left after the last draw, or, when the run fails, where a plain loop
// over the randomizations would have left it, so that the next run goes on
// from there. Errors are EQuarvelError (a failed allocation becomes "Out of
// memory") and end the run where they happen.
TAnalysisResult RunAnalysis(const TAnalysisInput& Input, TRandomSource& Source, const TRunHooks& Hooks = {});

// Raises an error naming both figures when N randomizations, with BytesEach
// bytes of values each (sizeof(TNicheIndex) for the run itself; more for a
// host that copies them), need more memory than the process can still get
// (AvailableMemory). For hosts to call before the run, where asking for too
// much would otherwise end a long run, or the process, late.
void CheckMemoryForValues(int32_t N, uint64_t BytesEach);

// The results file: a header line, then both mean indices of every
// randomization to 4 decimals, lines separated by CR LF, no final line end.
void ExportResults(const std::vector<TNicheIndex>& RandIndexes, TOutputFile& File);
