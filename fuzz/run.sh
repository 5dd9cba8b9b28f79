#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# the given number of seconds (default 300) on a copy of the seed corpus: the
# matrix reader, then the table reader with the checks of a run.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-300}
src=..
flags=(-std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -I"$src/funcs" -I"$src/analysis" -I"$src/table")
funcs=("$src/funcs/UntFuncs.cpp" "$src/funcs/Errors.cpp" "$src/funcs/Files.cpp" "$src/funcs/Numbers.cpp")
clang++ "${flags[@]}" fuzz_reader.cpp "${funcs[@]}" "$src/analysis/NicheIndex.cpp" "$src/analysis/Pulse.cpp" \
  "$src/analysis/Shuffle.cpp" "$src/analysis/TableEngine.cpp" -o fuzz_reader
clang++ "${flags[@]}" fuzz_table.cpp "${funcs[@]}" "$src/table/InputTable.cpp" "$src/analysis/InputMatrix.cpp" \
  -lcsv -o fuzz_table
for target in fuzz_reader fuzz_table; do
  mkdir -p "corpus-run/$target"
  cp -n corpus/* "$src/tests/data/tables/"*.csv "$src/tests/data/tables/"*.tsv "corpus-run/$target/" 2>/dev/null || true
  ./"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 "corpus-run/$target"
done
