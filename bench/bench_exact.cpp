// The exact tests of an S x C matrix under the classic null model: every pair's
// distribution and the mean indices' exact mean and SD (Enumerate 0), and the
// mean indices' enumeration of every placement of all rows where it fits the
// default limit (Enumerate 1). Counter placements: the placements of all rows
// enumerated (0: beyond the limit).
#include "bench/BenchMatrix.h"
#include "stats/ExactTests.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ExactTests(benchmark::State& State)
{
    const auto S = static_cast<size_t>(State.range(0));
    const auto C = static_cast<size_t>(State.range(1));
    const uint64_t Limit = State.range(2) ? DefaultEnumerationLimit : 0;
    const TExtMatrix M = BenchMatrix(S, C);
    uint64_t Enumerated = 0;
    for (auto _ : State) {
        const TExactTests Exact = CalcExactTests(M, TNullModel::Classic, DefaultTieTolerance, Limit);
        Enumerated = Exact.Enumerated;
        benchmark::DoNotOptimize(Exact.Pianka.Sd);
    }
    State.counters["placements"] = static_cast<double>(Enumerated);
}

BENCHMARK(BM_ExactTests)
    ->Name("ExactTests")
    ->ArgNames({"S", "C", "Enumerate"})
    ->Args({2, 24, 1})
    ->Args({3, 24, 1})
    ->Args({4, 24, 1})
    ->Args({2, 48, 1})
    ->Args({3, 48, 1})
    ->Args({4, 12, 1})
    ->Args({5, 12, 1})
    ->Args({13, 24, 0})
    ->Args({50, 24, 0})
    ->Args({100, 48, 0})
    ->Args({200, 48, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
