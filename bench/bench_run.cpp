// Whole runs (load, observe, 10 000 randomizations, results file), on one and
// on two threads, and the results file alone. The run's host is the tests' own.
#include "BenchMatrix.h"
#include "RunFixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Randomizations = 10000;

// The benchmark's files, removed when it ends.
const TempFolder& Folder()
{
    static const TempFolder Files;
    return Files;
}

void BM_Run(benchmark::State& State)
{
    const auto S = static_cast<size_t>(State.range(0));
    const auto C = static_cast<size_t>(State.range(1));
    TTestRun Run(Folder().Write("matrix.txt", MatrixText(BenchMatrix(S, C))), Folder().File("results.txt"),
                 Randomizations);
    Run.Threads = static_cast<unsigned>(State.range(2));
    for (auto _ : State) {
        SetRandomSeed(0);
        Run.BtnRunClick();
    }
    const double PairColumns = static_cast<double>(S * (S - 1) / 2 * C) * Randomizations;
    State.counters["randomizations_per_s"] =
        benchmark::Counter(Randomizations, benchmark::Counter::kIsIterationInvariantRate);
    State.counters["per_pair_column"] =
        benchmark::Counter(PairColumns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Run)
    ->Name("Run")
    ->ArgNames({"S", "C", "threads"})
    ->ArgsProduct({{5, 20, 50, 100}, {12, 24, 48}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The results file for the given number of randomizations, written whole and
// put in place.
void BM_ExportResults(benchmark::State& State)
{
    TTestRun Run;
    Run.RandIndexes.assign(static_cast<size_t>(State.range(0)), TNicheIndex{0.50310856209362, 0.428130192820513});
    for (auto _ : State) {
        TOutputFile File(Folder().File("results.txt"), "results file");
        Run.ExportResults(File);
        File.Commit();
    }
    State.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(State.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ExportResults)
    ->Name("ExportResults")
    ->ArgName("lines")
    ->Arg(10000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
