#!/usr/bin/env bash
# Times quarvel-cli end to end: the bundled 13 x 24 example and a generated
# 20 x 24 matrix, 10 000 and 1 000 000 randomizations, on 1 thread and on all
# cores; then the peak memory of a short and a long run.
# Usage: bench/time-cli.sh [path/to/quarvel-cli]   (default: build-bench/quarvel-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build-bench/quarvel-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 20 species x 24 intervals, rows in percent; the same file every time.
awk 'BEGIN {
  seed = 1
  for (i = 0; i < 20; i++) {
    sum = 0
    for (k = 0; k < 24; k++) { seed = (seed * 1103515245 + 12345) % 2147483648; v[k] = seed % 1000; sum += v[k] }
    line = ""
    for (k = 0; k < 24; k++) line = line (k ? "\t" : "") sprintf("%.6f", v[k] * 100 / sum)
    print line
  }
}' > "$work/m20x24.txt"
cp examples/InputData.txt "$work/InputData.txt"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

run() {  # matrix iterations threads
  echo "$cli $1 -o $work/out.txt -n $2 --threads $3"
}

if command -v hyperfine >/dev/null; then
  for m in InputData.txt m20x24.txt; do
    for n in 10000 1000000; do
      runs=20
      [ $n -gt 10000 ] && runs=3
      hyperfine -N --warmup 1 --runs $runs \
        -n "$m, $n randomizations, 1 thread" "$(run "$work/$m" $n 1)" \
        -n "$m, $n randomizations, $(nproc) threads" "$(run "$work/$m" $n "$(nproc)")"
    done
  done
else
  for m in InputData.txt m20x24.txt; do
    for n in 10000 1000000; do
      for t in 1 "$(nproc)"; do
        echo "== $m, $n randomizations, $t threads"
        time $(run "$work/$m" $n $t) >/dev/null
      done
    done
  done
fi

# Peak memory: beyond the 16 bytes a randomization of the stored results, a run
# needs the same whatever the count.
for n in 10000 1000000; do
  /usr/bin/time -f "peak RSS, $n randomizations: %M KiB" $(run "$work/m20x24.txt" $n "$(nproc)") >/dev/null
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
