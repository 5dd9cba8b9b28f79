#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, ASan, UBSan) in build-fuzz/ and
# runs each for the given number of seconds (default 300): the matrix reader,
# then the table reader with the checks of a run, then the records reader
# with the binning and the rule of groups. Each keeps its corpus in
# build-fuzz/fuzz/corpus-TARGET, seeded from fuzz/corpus and the tests' input
# tables; a crashing input is written to build-fuzz/fuzz/. scripts/test.sh
# runs each for a few seconds, through ctest in the same tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
cmake -S . -B build-fuzz -G Ninja -DQUARVEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
cd build-fuzz/fuzz
for target in fuzz_reader fuzz_table fuzz_records; do
  ./"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$PWD/" \
    "corpus-$target" seeds
done
