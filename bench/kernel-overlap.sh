#!/usr/bin/env bash
# All 21 pairs of Kerinci zone 2 (species with at least 10 records), 10 000
# smoothed bootstraps of the recommended estimator each: quarvel-cli on one
# thread and on every core, and the R package overlap on one core in the same
# run when it is installed (R_LIBS naming the library that holds it).
#
#   bash bench/kernel-overlap.sh [build/quarvel-cli] [RUNS]
#   R_LIBS=/tmp/kernel-rlib bash bench/kernel-overlap.sh build/quarvel-cli 5
#
# Prints the median wall time of RUNS runs of quarvel-cli (default 5) and the
# time of one run of the package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$top/build/quarvel-cli}
runs=${2:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
awk -F, 'NR == 1 || $1 == 2' "$top/r/inst/extdata/kerinci_records.csv" > "$tmp/zone2.csv"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
time_cli() {
  for _ in $(seq "$runs"); do
    s=$(date +%s.%N)
    "$cli" --records "$tmp/zone2.csv" --species-column Sps --time-column Time --kernel-overlap "$tmp/t.tsv" \
      --bootstrap 10000 --seed 1 --threads "$1" --quiet
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
  done | median
}
one=$(time_cli 1)
all=$(time_cli "$(nproc)")
echo "quarvel-cli, 21 pairs x 10000 smoothed bootstraps: $one s on 1 thread, $all s on $(nproc) threads (median of $runs)"

if Rscript -e 'quit(status = !requireNamespace("overlap", quietly = TRUE))' 2>/dev/null; then
  Rscript - "$tmp/zone2.csv" <<'REOF'
suppressPackageStartupMessages(library(overlap))
d <- read.csv(commandArgs(trailingOnly = TRUE)[1])
n <- table(d$Sps)
sps <- sort(names(n)[n >= 10])
set.seed(1)
t <- system.time(for (i in seq_along(sps)) for (j in seq_along(sps)) if (i < j) {
  A <- d$Time[d$Sps == sps[i]] * 2 * pi
  B <- d$Time[d$Sps == sps[j]] * 2 * pi
  type <- if (min(length(A), length(B)) >= 50) "Dhat4" else "Dhat1"
  bt <- bootstrap(A, B, 10000, smooth = TRUE, type = type)
})[["elapsed"]]
cat(sprintf("overlap %s, the same 21 pairs on one core: %.1f s\n", packageVersion("overlap"), t))
REOF
else
  echo "overlap is not installed (R_LIBS): no side-by-side figure"
fi
