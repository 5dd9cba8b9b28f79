// Whole runs (the analysis call on a matrix in memory, 10 000 randomizations,
// the results file written and put in place), on one and on two threads, and
// the results file alone.
#include "engine/Analysis.h"
#include "bench/BenchMatrix.h"
#include "base/OutputFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int Randomizations = 10000;

// The results file of the benchmarks, in a folder removed when they end.
const std::string& ResultsFile()
{
    static const struct TFolder {
        std::filesystem::path Path =
            std::filesystem::temp_directory_path() / ("quarvel-bench-" + std::to_string(::getpid()));
        TFolder() { std::filesystem::create_directories(Path); }
        ~TFolder() { std::filesystem::remove_all(Path); }
    } Folder;
    static const std::string Name = (Folder.Path / "results.txt").string();
    return Name;
}

void WriteResults(const std::vector<TNicheIndex>& RandIndexes)
{
    TOutputFile File(ResultsFile(), "results file");
    ExportResults(RandIndexes, File);
    File.Finish();
    File.Commit();
}

void BM_Run(benchmark::State& State)
{
    const auto S = static_cast<size_t>(State.range(0));
    const auto C = static_cast<size_t>(State.range(1));
    const TAnalysisInput Input{BenchMatrix(S, C), Randomizations, {.Threads = static_cast<unsigned>(State.range(2))}};
    for (auto _ : State) {
        TRandomSource Source;
        WriteResults(RunAnalysis(Input, Source).Randomized);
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
    const std::vector<TNicheIndex> RandIndexes(static_cast<size_t>(State.range(0)),
                                               TNicheIndex{0.50310856209362, 0.428130192820513});
    for (auto _ : State) WriteResults(RandIndexes);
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
