#!/usr/bin/env bash
# quarvel-cli with the table engine against an earlier quarvel-cli, whole
# processes side by side: the cases in docs/performance.md, "The table
# engine". Each case first checks that both write the same results file and
# summary, then runs the two commands alternately, RUNS pairs after a warm-up
# of each, and prints the median time of each and the median of the pairs'
# ratios. On a shared or virtual machine the speed drifts over seconds; a
# ratio taken within a pair is far steadier than a ratio of separate medians.
# Usage: bench/engine-targets.sh BASELINE-CLI NEW-CLI [RUNS]   (default 5 pairs)
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(realpath "$1")
new=$(realpath "$2")
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# S species x C intervals, rows in percent, a fifth of the cells empty; the
# same file every time.
matrix() {
  awk -v S="$1" -v C="$2" 'BEGIN {
    seed = S * 7 + C
    for (i = 0; i < S; i++) {
      sum = 0
      for (k = 0; k < C; k++) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        v[k] = seed % 5 == 0 ? 0 : seed % 1000; sum += v[k]
      }
      if (sum == 0) { v[0] = 1; sum = 1 }
      line = ""
      for (k = 0; k < C; k++) line = line (k ? "\t" : "") sprintf("%.6f", v[k] * 100 / sum)
      print line
    }
  }' > "$work/m$1x$2.txt"
}
matrix 20 24
matrix 50 24
matrix 100 48
cp examples/InputData.txt "$work/InputData.txt"

echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall time of one command, in seconds, appended to the file $1.
elapsed() {
  local out=$1 start
  shift
  start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  echo "$start $EPOCHREALTIME" | awk '{ printf "%.6f\n", $2 - $1 }' >> "$out"
}

median() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# name, command A, command B (each a string split at blanks): RUNS pairs.
side_by_side() {
  local name=$1 r
  read -ra a <<< "$2"
  read -ra b <<< "$3"
  "${a[@]}" > /dev/null 2>&1 && "${b[@]}" > /dev/null 2>&1 || { echo "$name: a command failed"; exit 1; }
  rm -f "$work/ta" "$work/tb"
  for ((r = 0; r < runs; r++)); do
    elapsed "$work/ta" "${a[@]}"
    elapsed "$work/tb" "${b[@]}"
  done
  paste "$work/ta" "$work/tb" | awk '{ print $1 / $2 }' > "$work/ratio"
  printf "%-48s %9.3f s %9.3f s %7.2f x\n" "$name" "$(median < "$work/ta")" "$(median < "$work/tb")" \
    "$(median < "$work/ratio")"
}

# name, file, N, threads of the baseline, threads of the new program
compare() {
  local name=$1 file=$work/$2 n=$3 tb=$4 tn=$5
  "$base" "$file" -o "$work/base.txt" -n "$n" --seed 11 --threads "$tb" > "$work/base.sum"
  "$new" "$file" -o "$work/new.txt" -n "$n" --seed 11 --threads "$tn" > "$work/new.sum"
  cmp -s "$work/base.txt" "$work/new.txt" && cmp -s "$work/base.sum" "$work/new.sum" \
    || { echo "$name: the outputs differ"; exit 1; }
  side_by_side "$name" "$base $file -o $work/base.txt -n $n --threads $tb" \
    "$new $file -o $work/new.txt -n $n --threads $tn"
}

printf "%-48s %11s %11s %9s\n" "case (medians of $runs pairs)" "baseline" "new" "speed-up"
compare "20 x 24, N = 200 000, 1 thread" m20x24.txt 200000 1 1
compare "50 x 24, N = 100 000, 1 thread" m50x24.txt 100000 1 1
compare "50 x 24, N = 1000, 1 thread" m50x24.txt 1000 1 1
compare "InputData.txt, N = 10 000, 1 thread" InputData.txt 10000 1 1
compare "InputData.txt, N = 10 000, $(nproc) threads" InputData.txt 10000 "$(nproc)" "$(nproc)"
compare "100 x 48, N = 100 000, 1 thread" m100x48.txt 100000 1 1
# The new program against itself: two threads against one.
side_by_side "new, 50 x 24, N = 100 000: 1 against 2 threads" \
  "$new $work/m50x24.txt -o $work/new.txt -n 100000 --threads 1" \
  "$new $work/m50x24.txt -o $work/new.txt -n 100000 --threads 2"
/usr/bin/time -f "peak RSS, 100 x 48, N = 100 000, baseline: %M KiB" \
  "$base" "$work/m100x48.txt" -o "$work/out.txt" -n 100000 --threads 1 >/dev/null
/usr/bin/time -f "peak RSS, 100 x 48, N = 100 000, new: %M KiB" \
  "$new" "$work/m100x48.txt" -o "$work/out.txt" -n 100000 --threads 1 >/dev/null
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
