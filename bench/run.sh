#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (Release) and runs them: the overlap
# kernels and whole runs with Google Benchmark (3 interleaved repetitions,
# mean, median and spread shown), then quarvel-cli end to end (bench/time-cli.sh).
# Arguments go to quarvel_bench, e.g. --benchmark_filter='NicheIndex/.*/C:24'.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVEL_BENCH=ON \
  -DQUARVEL_WINDOW=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
# Repetitions interleaved at random, so that a busy spell of the machine does not
# fall on one benchmark only; all figures also go to build-bench/bench.json.
build-bench/bench/quarvel_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out=build-bench/bench.json \
  --benchmark_out_format=json "$@"
bash bench/time-cli.sh build-bench/quarvel-cli
