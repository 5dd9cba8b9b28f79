// Whole runs (load, observe, 10 000 randomizations, results file), on one and
// on two threads, and the results file alone.
#include "BenchMatrix.h"
#include "UntMain.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int Randomizations = 10000;

class TBenchRun : public TFrmMainAnalysis {
public:
    std::string Input, Output, Count;

protected:
    std::string InputDataText() const override { return Input; }
    std::string OutPutDataText() const override { return Output; }
    std::string NumIteractionsText() const override { return Count; }
    void CopyToClipboard(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
};

std::string TempPath(const std::string& Name)
{
    return (std::filesystem::temp_directory_path() / ("quarvel-bench-" + Name)).string();
}

std::string WriteBenchMatrix(size_t S, size_t C)
{
    const std::string Path = TempPath(std::to_string(S) + "x" + std::to_string(C) + ".txt");
    std::ofstream Out(Path);
    Out.precision(21);
    for (const TExtVector& Row : BenchMatrix(S, C)) {
        for (size_t k = 0; k < Row.size(); ++k) Out << (k ? "\t" : "") << Row[k];
        Out << '\n';
    }
    return Path;
}

void BM_Run(benchmark::State& State)
{
    const auto S = static_cast<size_t>(State.range(0));
    const auto C = static_cast<size_t>(State.range(1));
    TBenchRun Run;
    Run.Input = WriteBenchMatrix(S, C);
    Run.Output = TempPath("results.txt");
    Run.Count = std::to_string(Randomizations);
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

// The results file, one write() a line, for the given number of randomizations.
void BM_ExportResults(benchmark::State& State)
{
    TBenchRun Run;
    Run.Output = TempPath("results.txt");
    Run.RandIndexes.assign(static_cast<size_t>(State.range(0)), TNicheIndex{0.50310856209362, 0.428130192820513});
    for (auto _ : State) Run.ExportResults();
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
