// The overlap computation of one matrix, three ways, on the same matrices:
//   Plain   - the straightforward exact loops (two passes, three sums per pair,
//             no fault checks): the baseline the fast kernel is measured against;
//   Checked - CalcNicheIndexChecked, the same loops with a fault check after
//             every statement;
//   Fast    - CalcNicheIndex.
// All three give the same bits; each benchmark checks that before it times.
#include "bench/BenchMatrix.h"
#include "engine/NicheIndex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

TNicheIndex PlainNicheIndex(const TExtMatrix& M)
{
    const size_t S = M.size();
    const size_t C = M.empty() ? 0 : M[0].size();
    TNicheIndex Result;
    int Count = 0;
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            double Sxy = 0.0, Sxx = 0.0, Syy = 0.0;
            for (size_t k = 0; k < C; ++k) {
                Sxy = Sxy + M[i][k] * M[j][k];
                Sxx = Sxx + M[i][k] * M[i][k];
                Syy = Syy + M[j][k] * M[j][k];
            }
            Result.Pianka = Result.Pianka + Sxy / std::sqrt(static_cast<long double>(Sxx) * Syy);
            ++Count;
        }
    Result.Pianka = Result.Pianka / static_cast<long double>(Count);
    Count = 0;
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            double D = 0.0;
            for (size_t k = 0; k < C; ++k) D = D + std::fabs(M[i][k] - M[j][k]);
            Result.Czechanowski = Result.Czechanowski + (1.0L - (static_cast<long double>(D) / 100.0L) * 0.5L);
            ++Count;
        }
    Result.Czechanowski = Result.Czechanowski / static_cast<long double>(Count);
    return Result;
}

template <TNicheIndex (*Kernel)(const TExtMatrix&)>
void BM_NicheIndex(benchmark::State& State)
{
    const auto S = static_cast<size_t>(State.range(0));
    const auto C = static_cast<size_t>(State.range(1));
    const TExtMatrix M = BenchMatrix(S, C);

    const TNicheIndex Got = Kernel(M), Want = CalcNicheIndexChecked(M);
    if (std::memcmp(&Got, &Want, sizeof Got) != 0) {
        State.SkipWithError("not the same bits as CalcNicheIndexChecked");
        return;
    }
    for (auto _ : State) benchmark::DoNotOptimize(Kernel(M));

    const double PairColumns = static_cast<double>(S * (S - 1) / 2 * C);
    State.counters["per_pair_column"] =
        benchmark::Counter(PairColumns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* B)
{
    B->ArgNames({"S", "C"});
    for (int S : {5, 20, 50, 100})
        for (int C : {12, 24, 48}) B->Args({S, C});
}

BENCHMARK(BM_NicheIndex<PlainNicheIndex>)->Name("NicheIndex/Plain")->Apply(Sizes);
BENCHMARK(BM_NicheIndex<CalcNicheIndexChecked>)->Name("NicheIndex/Checked")->Apply(Sizes);
BENCHMARK(BM_NicheIndex<CalcNicheIndex>)->Name("NicheIndex/Fast")->Apply(Sizes);

}  // namespace
