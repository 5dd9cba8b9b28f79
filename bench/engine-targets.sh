#!/usr/bin/env bash
# quarvel-cli with the table engine against an earlier quarvel-cli, whole
# processes side by side: the cases in docs/performance.md, "Targets". Each
# case first checks that both write the same results file, standard output
# and --pairs file (exact ties, the columns both write), then runs the two
# commands alternately, RUNS pairs after a warm-up of each, and prints the median time of each and the median of the
# pairs' ratios. One-thread cases are timed in CPU time (user + system), which
# other jobs on the machine disturb far less than the elapsed time; cases on
# several threads in elapsed time, with the load average before and after, as
# they need the cores to themselves. On a shared or virtual machine the speed
# drifts over seconds; a ratio taken within a pair is far steadier than a
# ratio of separate medians.
# Usage: [PIN="taskset -c 0,1"] bench/engine-targets.sh BASELINE-CLI NEW-CLI [RUNS [STARTUP-BASELINE-CLI]]
#   PIN: a command that the cases on two threads run under (two cores of a
#   larger machine).
#   RUNS: pairs per case (default 5; the two cases whose baseline takes 15 s
#   and a minute take at most 3, the cases of a fraction of a second 3 RUNS).
#   STARTUP-BASELINE-CLI: the baseline of the start-up case, an older
#   quarvel-cli (default BASELINE-CLI).
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(realpath "$1")
new=$(realpath "$2")
runs=${3:-5}
startup=$(realpath "${4:-$1}")
pin=${PIN:-}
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
for shape in "20 24" "50 24" "100 24" "100 48" "200 24"; do matrix $shape; done
cp examples/InputData.txt "$work/InputData.txt"

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine: $(nproc) cores; load average before: $(load)"

# The time of one command, in seconds, appended to the file $2: $1 is cpu
# (user + system, to the microsecond, as /usr/bin/time rounds to 10 ms) or
# wall.
timed() {
  local clock=$1 out=$2
  shift 2
  python3 - "$clock" "$@" >> "$out" <<'PY' || { echo "failed: ${*:3}" >&2; exit 1; }
import os, subprocess, sys, time
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    os.dup2(devnull, 2)
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
wall = time.perf_counter() - start
if status != 0:
    sys.exit(1)
print("%.4f" % (usage.ru_utime + usage.ru_stime if sys.argv[1] == "cpu" else wall))
PY
}

median() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# name, clock, pairs, command A, command B (each a string split at blanks).
side_by_side() {
  local name=$1 clock=$2 pairs=$3 r
  read -ra a <<< "$4"
  read -ra b <<< "$5"
  "${a[@]}" > /dev/null 2>&1 && "${b[@]}" > /dev/null 2>&1 || { echo "$name: a command failed"; exit 1; }
  rm -f "$work/ta" "$work/tb"
  for ((r = 0; r < pairs; r++)); do
    timed "$clock" "$work/ta" "${a[@]}"
    timed "$clock" "$work/tb" "${b[@]}"
  done
  paste "$work/ta" "$work/tb" | awk '{ print $1 / $2 }' > "$work/ratio"
  printf "%-46s %-4s %8.3f s %8.3f s %7.2f x  (ratios %s)\n" "$name" "$clock" "$(median < "$work/ta")" \
    "$(median < "$work/tb")" "$(median < "$work/ratio")" "$(sort -g "$work/ratio" | awk '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 }')"
}

# The options that make a program's --pairs file comparable with one from
# before ties within a tolerance: exact ties only.
exact_ties() { "$1" --help 2> /dev/null | grep -q -- --tie-tolerance && echo "--tie-tolerance 0" || true; }

# Of the --pairs files $1 and $2, $3 on the columns both write (later
# programs add columns at the end), line ends left out.
common_columns() {
  local columns
  columns=$(head -qn1 "$1" "$2" | tr -d '\r' | awk -F'\t' 'NR == 1 || NF < n { n = NF } END { print n }')
  cut -f1-"$columns" "$3" | tr -d '\r'
}

# The same bytes: results file, standard output and the --pairs file (on the
# columns both write).
same_outputs() {
  local name=$1 cli_a=$2 cli_b=$3 file=$4 n=$5 threads=$6 ties_a ties_b
  read -ra ties_a <<< "$(exact_ties "$cli_a")"
  read -ra ties_b <<< "$(exact_ties "$cli_b")"
  "$cli_a" "$file" -o "$work/a.txt" -n "$n" --seed 11 --threads "$threads" --pairs "$work/a.pairs" "${ties_a[@]}" \
    > "$work/a.out" 2> /dev/null
  "$cli_b" "$file" -o "$work/b.txt" -n "$n" --seed 11 --threads "$threads" --pairs "$work/b.pairs" "${ties_b[@]}" \
    > "$work/b.out" 2> /dev/null
  cmp -s "$work/a.txt" "$work/b.txt" && cmp -s "$work/a.out" "$work/b.out" \
    && cmp -s <(common_columns "$work/a.pairs" "$work/b.pairs" "$work/a.pairs") \
      <(common_columns "$work/a.pairs" "$work/b.pairs" "$work/b.pairs") \
    || { echo "$name: the outputs differ"; exit 1; }
}

# name, file, N, threads, most pairs (default RUNS), baseline (default BASELINE-CLI)
compare() {
  local name=$1 file=$work/$2 n=$3 threads=$4 pairs=${5:-$runs} cli_a=${6:-$base} clock=cpu
  same_outputs "$name" "$cli_a" "$new" "$file" "$n" "$threads"
  local prefix=
  ((threads > 1)) && clock=wall
  ((threads == 2)) && prefix=$pin
  side_by_side "$name" "$clock" "$pairs" "$prefix $cli_a $file -o $work/a.txt -n $n --threads $threads" \
    "$prefix $new $file -o $work/b.txt -n $n --threads $threads"
}

printf "%-46s %-4s %10s %10s %9s\n" "case (medians of the pairs)" "" "baseline" "new" "speed-up"
compare "50 x 24, N = 10 000" m50x24.txt 10000 1
compare "200 x 24, N = 10 000" m200x24.txt 10000 1 $((runs < 3 ? runs : 3))
compare "100 x 24, N = 100 000" m100x24.txt 100000 1
compare "100 x 48, N = 100 000" m100x48.txt 100000 1 $((runs < 3 ? runs : 3))
compare "InputData.txt (13 x 24), N = 10 000, start-up" InputData.txt 10000 1 $((3 * runs)) "$startup"
compare "20 x 24, N = 200 000" m20x24.txt 200000 1
compare "50 x 24, N = 100 000" m50x24.txt 100000 1
compare "50 x 24, N = 1000" m50x24.txt 1000 1 $((3 * runs))
compare "InputData.txt, N = 10 000" InputData.txt 10000 1 $((3 * runs))
compare "InputData.txt, N = 10 000, $(nproc) threads" InputData.txt 10000 "$(nproc)" $((3 * runs))
# Short runs on two threads: one block a thread below (2C)^2 randomizations,
# one block shared by the threads up to 32 768 (4 MiB of row states).
compare "50 x 24, N = 1000, 2 threads" m50x24.txt 1000 2 $((3 * runs))
compare "50 x 24, N = 4000, 2 threads" m50x24.txt 4000 2 $((3 * runs))
compare "20 x 24, N = 20 000, 2 threads" m20x24.txt 20000 2 $((3 * runs))
# Long runs on two threads index each block by pair ranges; on every core,
# whole blocks (fewer than four blocks a thread).
compare "50 x 24, N = 100 000, 2 threads" m50x24.txt 100000 2
compare "50 x 24, N = 100 000, $(nproc) threads" m50x24.txt 100000 "$(nproc)"
# The new program against itself: two threads against one, in elapsed time.
echo "load average before the threads: $(load)"
side_by_side "new, 50 x 24, N = 100 000: 1 against 2 threads" wall $((3 * runs)) \
  "$pin $new $work/m50x24.txt -o $work/b.txt -n 100000 --threads 1" \
  "$pin $new $work/m50x24.txt -o $work/b.txt -n 100000 --threads 2"
# Peak memory: the tables take at most the budget (1 GiB here unless the
# machine has less than 8 GiB) beyond what a run needed before.
for run in "50x24 100000" "100x24 100000" "200x24 10000"; do
  read -r shape n <<< "$run"
  for cli in "$base" "$new"; do
    /usr/bin/time -f "peak RSS, $shape, N = $n, $([[ $cli == "$base" ]] && echo baseline || echo new): %M KiB" \
      "$cli" "$work/m$shape.txt" -o "$work/out.txt" -n "$n" --threads 1 > /dev/null
  done
done
/usr/bin/time -f "peak RSS, 200x24, N = 100000, new: %M KiB" \
  "$new" "$work/m200x24.txt" -o "$work/out.txt" -n 100000 --threads 1 > /dev/null
echo "load average after: $(load)"
