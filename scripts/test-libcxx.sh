#!/usr/bin/env bash
# Builds the core, its test suites and quarvel-cli (no Qt) with clang++ and
# LLVM's libc++, macOS's compiler and library as far as Debian has them
# (clang 14, libc++ 14: cmake/clang-libcxx.cmake), warnings as errors; runs
# the suites, and compares quarvel-cli's outputs byte for byte with the native
# g++ build's: every null model and both engines with --stats, --pairs and
# --json, records and their groups, the kernel overlap, the activity level,
# the difference tests, and errors. What the standard library decides (the
# reading and writing of numbers, sorting, hashing, threads) is what this
# build can tell apart; the arithmetic is the x87 unit's in both.
#
# usage: scripts/test-libcxx.sh [NATIVE_BUILD_DIR]   (default: build, made if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
native=${1:-build}
dir=build-libcxx
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
export LC_ALL=C.UTF-8

if [ ! -x "$native/quarvel-cli" ]; then
  cmake -S . -B "$native" -G Ninja -DQUARVEL_WINDOW=OFF -DQUARVEL_MAN=OFF
  cmake --build "$native" -j "$jobs" --target quarvel-cli
fi
native_cli=$(readlink -f "$native/quarvel-cli")

suites=(core_tests input_tests time_tests circular_tests report_tests ext80_tests kernel_tests methods_tests
        activity_level_tests window_run_tests fault_tests)
echo "clang++ with libc++ ($(clang++-14 --version | head -1))"
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/clang-libcxx.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQUARVEL_WINDOW=OFF -DQUARVEL_PLOT=OFF -DQUARVEL_MAN=OFF \
  -DQUARVEL_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$dir" -j "$jobs" --target quarvel-cli "${suites[@]}"

status=0
# The suites side by side, each passing when GoogleTest says so.
printf '%s\n' "${suites[@]}" | xargs -P "$jobs" -I{} sh -c \
  'exe=$(find "$1/tests" -name "$2" -type f | head -1); (cd "$(dirname "$exe")" && "./$2") >"$1/$2.log" 2>&1' \
  _ "$dir" {} || true
for suite in "${suites[@]}"; do
  log=$dir/$suite.log
  if grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
    echo "  $suite: $(grep '^\[  PASSED  \]' "$log")"
  else
    echo "  $suite: FAILED (see $log)"; grep '^\[  FAILED  \]' "$log" | head -10 || tail -5 "$log"
    status=1
  fi
done

# One case: the same command by both programs in folders of their own, with
# the inputs copied in and named relatively, so that messages match.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"
cp examples/InputData.txt examples/kerinci_zone4.txt examples/kerinci_zone4.names.txt \
   examples/safari_SA_noheader.txt r/inst/extdata/kerinci_records.csv "$work/inputs/"
printf 'Species\t0\t1\n60\t40\nx\t60\n' >"$work/inputs/bad.txt"
same=0 differ=0
compare_case() {  # name, arguments...
  local name=$1 side
  shift
  for side in native libcxx; do
    local cli=$native_cli case=$work/$side/$name
    [ $side = libcxx ] && cli=$top/$dir/quarvel-cli
    mkdir -p "$case" && cp "$work/inputs/"* "$case/"
    (cd "$case" && "$cli" "$@" >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
    (cd "$work/inputs" && for f in *; do rm -f "$case/$f"; done)
    # The times are the machine's.
    find "$case" -type f -exec sed -i -E 's/"elapsed_seconds": ?[0-9.e+-]+/ELAPSED/g; s/"start_time": ?"[^"]*"/START/g; s/Started: [0-9TZ:-]+, elapsed seconds: [0-9.]+/STARTED/' {} +
  done
  if diff -r "$work/native/$name" "$work/libcxx/$name" >"$work/$name.diff"; then
    same=$((same + 1))
  else
    echo "  DIFF $name"; head -8 "$work/$name.diff"
    differ=$((differ + 1))
  fi
}
records=(--records kerinci_records.csv --species-column Sps --time-column Time)
for input in InputData.txt kerinci_zone4.txt safari_SA_noheader.txt; do
  for null in classic uniform rotate; do
    compare_case "${input%.txt}-$null" "$input" -o res.txt -n 400 --seed 7 --null "$null" --stats --pairs pairs.tsv \
      --json --threads 3
  done
done
compare_case tables0 kerinci_zone4.txt -o res.txt -n 400 --seed 7 --table-memory 0 --stats --pairs pairs.tsv --threads 3
compare_case names kerinci_zone4.txt -o res.txt -n 300 --names kerinci_zone4.names.txt --stats --json
compare_case records "${records[@]}" --group-column Zone --min-records 10 -o out -n 300 --table t.tsv \
  --pairs p.tsv --stats --json
compare_case kernel "${records[@]}" --kernel-overlap k.csv --bootstrap 50 --seed 3 --density d.tsv
compare_case level "${records[@]}" --group-column Zone --activity-level a.tsv --bootstrap 50 --seed 3
compare_case difference "${records[@]}" --group-column Zone --difference-tests d.csv --permutations 99 --seed 3
compare_case err-value bad.txt -o res.txt -n 10
compare_case err-count InputData.txt -n abc
compare_case err-unit "${records[@]}" --unit hours -o out -n 10
echo "  quarvel-cli: $same cases the same as the native build's, $differ different"
[ "$differ" -eq 0 ] || status=1
exit $status
