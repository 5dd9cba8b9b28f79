// The tests of difference of every pair of a Kerinci zone: Watson's U² and the
// Mardia-Watson-Wheeler W with their permutation P-values (B = 9999), on one
// thread and on Threads. bench/difference-vs-circular.R times the same in R
// with circular for docs/performance.md.
#include "circular/DifferenceTests.h"
#include "input/InputTable.h"

#include <benchmark/benchmark.h>

namespace {

TRecords Zone(const std::string& Name)
{
    const TRecords All = ReadRecordsTable(QUARVEL_KERINCI_RECORDS, TInputFormat::Auto, RecordColumns("Sps", "Time", "Zone"),
                                          TTimeUnit::DayFraction);
    TRecords One;
    for (size_t r = 0; r < All.Species.size(); ++r)
        if (All.GroupNames[All.Groups[r]] == Name) {
            One.Species.push_back(All.Species[r]);
            One.Times.push_back(All.Times[r]);
        }
    return One;
}

void BM_DifferenceTests(benchmark::State& State)
{
    const TRecords Records = Zone(std::to_string(State.range(0)));
    TDifferenceOptions Options;
    Options.Permutations = 9999;
    Options.Threads = static_cast<unsigned>(State.range(1));
    size_t Pairs = 0;
    for (auto _ : State) {
        const TDifferenceTests T = RunDifferenceTests(Records, Options);
        Pairs = T.Rows.size();
        benchmark::DoNotOptimize(T.Rows.front().WatsonP.P);
    }
    State.counters["pairs"] = static_cast<double>(Pairs);
}

BENCHMARK(BM_DifferenceTests)
    ->Name("DifferenceTests")
    ->ArgNames({"Zone", "Threads"})
    ->Args({2, 1})
    ->Args({2, 4})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
