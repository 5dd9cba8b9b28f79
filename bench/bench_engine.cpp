// The randomization loop with the direct kernel against the table engine, one
// thread, on S x C matrices and N randomizations: the draws and the indices of
// every randomization, no results file. Counter table_MiB: the memory the
// tables may take (the default budget caps it; the pairs beyond it are
// computed directly), of which a run fills what its randomizations need.
#include "bench/BenchMatrix.h"
#include "engine/Randomizations.h"

#include <benchmark/benchmark.h>

namespace {

template <TEngine Engine>
void BM_Engine(benchmark::State& State)
{
    const auto S = static_cast<size_t>(State.range(0));
    const auto C = static_cast<size_t>(State.range(1));
    const auto N = static_cast<int32_t>(State.range(2));
    const TExtMatrix M = BenchMatrix(S, C);
    TRunOptions Options;
    Options.Engine = Engine;
    double Sum = 0;
    TEngineUsed Used;
    for (auto _ : State) {
        TRandomSource Source;
        Used = RunRandomizations(M, N, Options, Source, [&](int32_t, const TRandomization&, const TNicheIndex& Index) {
            Sum += Index.Pianka;
        });
    }
    benchmark::DoNotOptimize(Sum);
    State.counters["table_MiB"] = static_cast<double>(Used.TabulatedPairs * PairTableBytes(C)) / (1 << 20);
    State.counters["per_randomization"] =
        benchmark::Counter(N, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Sizes whose direct run takes at most a few seconds (N * pairs * C up to 2e9
// pair-columns, about 1.5 ns each).
void Sizes(benchmark::internal::Benchmark* B)
{
    B->ArgNames({"S", "C", "N"});
    for (int64_t S : {5, 13, 20, 50, 100})
        for (int64_t C : {12, 24, 48})
            for (int64_t N : {1000, 10000, 100000, 1000000})
                if (N * S * (S - 1) / 2 * C <= 2'000'000'000) B->Args({S, C, N});
}

BENCHMARK(BM_Engine<TEngine::Direct>)
    ->Name("Engine/Direct")
    ->Apply(Sizes)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine<TEngine::Tables>)
    ->Name("Engine/Tables")
    ->Apply(Sizes)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
