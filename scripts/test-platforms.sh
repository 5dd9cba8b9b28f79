#!/usr/bin/env bash
# Cross-builds the core, its test suites and quarvel-cli for Windows (MinGW-w64,
# run under wine) and for aarch64 Linux (run under qemu-aarch64), runs the
# suites there, and compares quarvel-cli's outputs byte for byte with the
# native build's: results files, summaries, --stats, --pairs, JSON (less the
# times and the thread count), errors (the floating-point faults too) and exit
# statuses, on the bundled examples and on generated matrices, under every null
# model and both engines. Then the same natively with the portable 80-bit type
# in place of long double (build-portable, -DQUARVEL_PORTABLE_EXT=ON).
# Leaves build-windows/quarvel-cli.exe, build-aarch64/quarvel-cli and
# build-portable/quarvel-cli.
#
# usage: scripts/test-platforms.sh [NATIVE_BUILD_DIR]   (default: build, made if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
native=${1:-build}
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$top/build-windows/wine} LC_ALL=C.UTF-8

if [ ! -x "$native/quarvel-cli" ]; then
  cmake -S . -B "$native" -G Ninja -DQUARVEL_WINDOW=OFF -DQUARVEL_MAN=OFF
  cmake --build "$native" -j "$jobs" --target quarvel-cli
fi
native_cli=$(readlink -f "$native/quarvel-cli")

suites=(core_tests input_tests time_tests circular_tests report_tests ext80_tests kernel_tests methods_tests)
# The exact tests' longest enumerations (half a minute natively) take many
# minutes emulated; the rest of their suite runs.
skip_emulated=ExactTests.SixDecimalsGiveTheExactPOfFullPrecision:ExactTests.MeanIndicesAgainstEveryPlacementOfAllRows
skip_emulated+=:ExactTests.EnumerationHasTheRandomizationsValuesOnEveryThreadCount
# MinGW's sqrtl of a negative number gives the x87 NaN without raising Invalid
# (a library function there, not the fsqrt instruction), so the comparisons of
# the software format's flags with "native" sqrt flags fail on it; the core
# takes square roots of sums of squares only.
skip_mingw=Ext80Native.SqrtConversionsAndComparisons:Ext80Native.FaultCases:Ext80Native.FoldedResultsAreTheRecordedOnes
# Under qemu the engines' runs on 2 to 8 threads would take most of the
# emulated time (the portable type's arithmetic, emulated, is many times
# slower than natively); they check the sharing of work between threads, the
# same code on every machine, which the host's memory order would hide anyway.
# Every engine still runs on one thread there, and the portable build below
# runs them all natively.
skip_qemu=
for t in 2 3 4 5 6 7 8; do skip_qemu+=":Every/RunEngines.*_${t}Threads"; done

# A cross build of the core, its suites and quarvel-cli. The header-only
# libraries come from the host's /usr/include through a folder of their own,
# so that no other host header reaches the cross compiler.
cross_build() {  # dir, toolchain, extra cmake arguments...
  local dir=$1 toolchain=$2
  shift 2
  mkdir -p "$dir/host-headers"
  ln -sfn /usr/include/CLI "$dir/host-headers/CLI"
  ln -sfn /usr/include/nlohmann "$dir/host-headers/nlohmann"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DQUARVEL_WINDOW=OFF -DQUARVEL_PLOT=OFF -DQUARVEL_MAN=OFF -DBUILD_TESTING=ON -DQUARVEL_GTEST_SOURCE=/usr/src/googletest \
    -DQUARVEL_HEADER_LIBS="$top/$dir/host-headers" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target quarvel-cli "${suites[@]}"
}

# Runs every suite under the emulator (none: natively); a suite passes when
# GoogleTest says so (wine's exit status does not tell a crash from a pass).
run_suites() {  # dir, suffix, skipped tests, emulator...
  local dir=$1 suffix=$2 skip=$3
  shift 3
  local fail=0
  for suite in "${suites[@]}"; do
    local exe
    exe=$(find "$dir/tests" -name "$suite$suffix" -type f | head -1)
    local log=$dir/$suite.log
    if (cd "$(dirname "$exe")" && "$@" "./$(basename "$exe")" --gtest_filter="-$skip") >"$log" 2>&1 &&
       grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
      echo "  $suite: $(grep '^\[  PASSED  \]' "$log")"
    else
      echo "  $suite: FAILED (see $log)"; grep '^\[  FAILED  \]' "$log" | head -10 || tail -5 "$log"
      fail=1
    fi
  done
  return $fail
}

# Matrices no example has: many species, sparse rows, ties, long rows.
make_matrices() {  # folder
  awk 'BEGIN {
    srand(20240611)
    split("8 24 12 48 5 96 16 24", Shape, " ")
    for (m = 0; m < 4; ++m) {
      S = Shape[2 * m + 1]; C = Shape[2 * m + 2]; File = "gen" m ".txt"
      for (s = 0; s < S; ++s) {
        Line = ""; Total = 0
        for (c = 0; c < C; ++c) {
          r = rand(); v = (r < 0.3) ? 0 : (r < 0.4 ? 1 : int(rand() * 1000) / 10)
          if (m == 2 && c % 7 == 0) v = 12.5
          Value[c] = v; Total += v
        }
        if (Total == 0) Value[0] = Total = 1
        for (c = 0; c < C; ++c) Line = Line (c ? "\t" : "") sprintf("%.6f", 100 * Value[c] / Total)
        print Line > File
      }
      close(File)
    }
  }'
}

# One case: the same command by both programs in folders of their own, with
# the inputs copied in and named relatively, so that messages match.
compare_case() {  # cross-cli, emulator words (one string), name, arguments...
  local cross=$1 emulator=$2 name=$3
  shift 3
  local side
  for side in native cross; do
    local dir=$work/$side/$name
    mkdir -p "$dir"
    cp "$work/inputs/"* "$dir/"
    if [ $side = native ]; then
      (cd "$dir" && "$native_cli" "$@" >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
    else
      # shellcheck disable=SC2086
      (cd "$dir" && $emulator "$cross" "$@" >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
    fi
    # The inputs are no outputs; the times and the threads are the machine's.
    (cd "$work/inputs" && for f in *; do rm -f "$dir/$f"; done)
    find "$dir" -type f -exec sed -i -E 's/"elapsed_seconds": ?[0-9.e+-]+/ELAPSED/g; s/"start_time": ?"[^"]*"/START/g; s/"threads": ?[0-9]+/THREADS/g; s/Started: [0-9TZ:-]+, elapsed seconds: [0-9.]+/STARTED/' {} +
  done
  if diff -r "$work/native/$name" "$work/cross/$name" >"$work/$name.diff"; then
    same=$((same + 1))
  else
    echo "  DIFF $name"; head -8 "$work/$name.diff"
    differ=$((differ + 1))
  fi
}

compare_cli() {  # label, cross-cli, emulator words
  local label=$1 cross=$2 emulator=$3
  work=$(mktemp -d)
  same=0 differ=0
  mkdir -p "$work/inputs"
  cp examples/InputData.txt examples/kerinci_zone4.txt examples/kerinci_zone4.names.txt \
     examples/safari_SA_noheader.txt r/inst/extdata/kerinci_records.csv "$work/inputs/"
  (cd "$work/inputs" && make_matrices && printf 'Species\t0\t1\n60\t40\nx\t60\n' >bad.txt &&
     printf '1e200\t1\n1e200\t1\n50\t50\n' >overflow.txt && printf '1e-4940\t0\n50\t50\n' >tiny.txt &&
     printf '1e4000\t1\n50\t50\n' >huge.txt && printf '0\t0\n50\t50\n' >empty.txt)
  local inputs=(InputData.txt kerinci_zone4.txt safari_SA_noheader.txt gen0.txt gen1.txt gen2.txt gen3.txt)
  local null engine
  for input in "${inputs[@]}"; do
    for null in classic uniform rotate; do
      for engine in default tables0; do
        local memory=()
        [ $engine = tables0 ] && memory=(--table-memory 0)
        compare_case "$cross" "$emulator" "${input%.txt}-$null-$engine" "$input" -o res.txt -n 400 --seed 7 \
          --null "$null" "${memory[@]}" --stats --pairs pairs.tsv --json --threads 2
      done
    done
  done
  compare_case "$cross" "$emulator" names kerinci_zone4.txt -o res.txt -n 500 --names kerinci_zone4.names.txt --stats
  compare_case "$cross" "$emulator" summary InputData.txt -o res.txt -n 1000 --seed 3
  compare_case "$cross" "$emulator" records --records kerinci_records.csv --species-column Sps --time-column Time \
    --group-column Zone --min-records 10 -o out -n 300 --table t.tsv --pairs p.tsv --stats
  compare_case "$cross" "$emulator" batch InputData.txt kerinci_zone4.txt -o out -n 300 --table t.tsv --stats
  compare_case "$cross" "$emulator" err-missing nonexistent.txt -o res.txt
  compare_case "$cross" "$emulator" err-count InputData.txt -n abc
  compare_case "$cross" "$emulator" err-same InputData.txt -o InputData.txt
  compare_case "$cross" "$emulator" err-value bad.txt -o res.txt -n 10
  compare_case "$cross" "$emulator" err-folder InputData.txt -o no-such-folder/res.txt -n 10
  # The fault protocol: an overflow and an invalid operation end the run with
  # the same message, whichever type computes.
  local fault
  for fault in overflow tiny huge empty; do
    compare_case "$cross" "$emulator" "err-$fault" "$fault.txt" -o res.txt -n 10 --as-is
    compare_case "$cross" "$emulator" "err-$fault-direct" "$fault.txt" -o res.txt -n 10 --as-is --table-memory 0
  done
  # The cross builds have no picture module: they say so, and replace nothing.
  mkdir -p "$work/plot" && cp "$work/inputs/InputData.txt" "$work/plot/"
  # shellcheck disable=SC2086
  if (cd "$work/plot" && ! $emulator "$cross" InputData.txt -o res.txt -n 10 --plot p.svg 2>stderr.txt) &&
     grep -q "Pictures need the native build" "$work/plot/stderr.txt" && [ ! -e "$work/plot/res.txt" ]; then
    same=$((same + 1))
  else
    echo "  DIFF plot: $(cat "$work/plot/stderr.txt")"; differ=$((differ + 1))
  fi
  echo "  $label: $same cases the same, $differ different"
  rm -rf "$work"
  [ "$differ" -eq 0 ]
}

status=0

echo "Windows x86-64 (MinGW-w64, wine)"
cross_build build-windows mingw-w64-x86_64.cmake
wineserver -p 2>/dev/null || true  # one wine server for every run
run_suites build-windows .exe "$skip_emulated:$skip_mingw" wine || status=1
compare_cli windows "$top/build-windows/quarvel-cli.exe" wine || status=1

# aarch64 has no x87 unit: the build takes the core's portable 80-bit type.
echo "aarch64 Linux (qemu-aarch64)"
qemu="qemu-aarch64 -L /usr/aarch64-linux-gnu"
cross_build build-aarch64 aarch64-linux-gnu.cmake
# shellcheck disable=SC2086
run_suites build-aarch64 "" "$skip_emulated$skip_qemu" $qemu || status=1
compare_cli aarch64 "$top/build-aarch64/quarvel-cli" "$qemu" || status=1

# The portable type in place of x87's long double on this machine: every
# suite, the exact tests' enumerations included, and the same bytes.
echo "x86-64 Linux with the portable 80-bit type (build-portable)"
cmake -S . -B build-portable -G Ninja -DQUARVEL_PORTABLE_EXT=ON -DQUARVEL_WINDOW=OFF -DQUARVEL_PLOT=OFF \
  -DQUARVEL_MAN=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build-portable -j "$jobs" --target quarvel-cli "${suites[@]}"
run_suites build-portable "" "" || status=1
compare_cli portable "$top/build-portable/quarvel-cli" "" || status=1
wineserver -k 2>/dev/null || true
echo "CPU time, user and system, of this shell and of its children:"
times
exit $status
