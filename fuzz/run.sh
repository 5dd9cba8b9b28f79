#!/usr/bin/env bash
# Builds the reader's fuzz target with clang (libFuzzer, ASan, UBSan) and runs it
# for the given number of seconds (default 300) on a copy of the seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-300}
src=..
clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$src/funcs" -I"$src/analysis" fuzz_reader.cpp "$src/funcs/UntFuncs.cpp" "$src/analysis/NicheIndex.cpp" \
  "$src/analysis/Shuffle.cpp" "$src/analysis/TableEngine.cpp" \
  -o fuzz_reader
mkdir -p corpus-run
cp -n corpus/* corpus-run/
./fuzz_reader -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 corpus-run
