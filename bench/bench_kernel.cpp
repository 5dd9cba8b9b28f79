// The kernel overlap: one pair's point estimates, a bandwidth, and one pair's
// smoothed bootstrap, on the Kerinci records of zone 2.
#include "input/InputTable.h"
#include "kernel/KernelOverlap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

std::vector<double> Zone2(const std::string& Species) {
    static const TRecords R = ReadRecordsTable(QUARVEL_KERINCI, TInputFormat::Auto, RecordColumns("Sps", "Time", "Zone"),
                                               TTimeUnit::DayFraction);
    std::vector<double> X;
    for (size_t I = 0; I < R.Times.size(); ++I)
        if (R.GroupNames[R.Groups[I]] == "2" && R.Species[I] == Species)
            X.push_back(R.Times[I] * 2 * std::numbers::pi);
    return X;
}

// Arg 0: tiger (83) and golden cat (26), 109 records, Dhat4 at the records;
// arg 1: macaque (125) and muntjac (99), interpolated from the grid.
std::pair<std::vector<double>, std::vector<double>> Pair(int64_t Which) {
    return Which == 0 ? std::make_pair(Zone2("tiger"), Zone2("golden"))
                      : std::make_pair(Zone2("macaque"), Zone2("muntjac"));
}

void BM_KernelBandwidth(benchmark::State& State) {
    const std::vector<double> X = Zone2("macaque");
    for (auto _ : State)
        benchmark::DoNotOptimize(KernelBandwidth(X));
}
BENCHMARK(BM_KernelBandwidth);

// Bandwidths and Dhat1, Dhat4, Dhat5 of one pair.
void BM_OverlapPointEstimates(benchmark::State& State) {
    const auto [A, B] = Pair(State.range(0));
    TOverlapOptions Options;
    Options.Exact = State.range(1) != 0;
    for (auto _ : State) {
        const double BwA = KernelBandwidth(A), BwB = KernelBandwidth(B);
        benchmark::DoNotOptimize(OverlapEstimates(A, B, BwA, BwB, Options));
    }
}
BENCHMARK(BM_OverlapPointEstimates)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// 1000 smoothed bootstrap replicates of the recommended estimator, one thread.
void BM_OverlapBootstrap(benchmark::State& State) {
    const auto [A, B] = Pair(State.range(0));
    const double BwA = KernelBandwidth(A), BwB = KernelBandwidth(B);
    TBootstrapOptions Boot;
    Boot.Replicates = 1000;
    for (auto _ : State)
        benchmark::DoNotOptimize(
            BootstrapOverlap(A, B, BwA, BwB, RecommendedEstimator(A.size(), B.size()), {}, Boot).Values);
    State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(BM_OverlapBootstrap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
