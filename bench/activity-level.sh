#!/usr/bin/env bash
# Every species of Kerinci zone 2 with at least 10 records (7 species, 418
# records), its activity level with 10 000 bootstraps resampling the records:
# quarvel-cli on one thread and on every core, and the R package activity's
# fitact on one core in the same run when it is installed (R_LIBS naming the
# library that holds it).
#
#   bash bench/activity-level.sh [build/quarvel-cli] [RUNS]
#   R_LIBS=/tmp/actlevel-rlib bash bench/activity-level.sh build/quarvel-cli 5
#
# Prints the median wall time of RUNS runs of quarvel-cli (default 5) and the
# time of one run of the package, and their ratio.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$top/build/quarvel-cli}
runs=${2:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
awk -F, 'NR == 1 || $1 == 2' "$top/r/inst/extdata/kerinci_records.csv" > "$tmp/zone2.csv"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
time_cli() {
  for _ in $(seq "$runs"); do
    s=$(date +%s.%N)
    "$cli" --records "$tmp/zone2.csv" --species-column Sps --time-column Time --activity-level "$tmp/l.tsv" \
      --bootstrap 10000 --level-sample "$2" --seed 1 --threads "$1" --quiet
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
  done | median
}
one=$(time_cli 1 data)
all=$(time_cli "$(nproc)" data)
model=$(time_cli 1 model)
echo "quarvel-cli, 7 species x 10000 bootstraps: $one s on 1 thread, $all s on $(nproc) threads;" \
  "from the fitted curve $model s on 1 thread (median of $runs)"

if Rscript -e 'quit(status = !requireNamespace("activity", quietly = TRUE))' 2>/dev/null; then
  r=$(Rscript - "$tmp/zone2.csv" <<'REOF'
suppressPackageStartupMessages(library(activity))
d <- read.csv(commandArgs(trailingOnly = TRUE)[1])
n <- table(d$Sps)
sps <- sort(names(n)[n >= 10])
set.seed(1)
t <- system.time(for (s in sps)
  fitact(d$Time[d$Sps == s] * 2 * pi, sample = "data", reps = 10000, show = FALSE))[["elapsed"]]
cat(t)
REOF
)
  echo "activity $(Rscript -e 'cat(format(packageVersion("activity")))'), fitact of the same 7 species on one core: $r s;" \
    "quarvel-cli on 1 thread $(echo "$r / $one" | bc -l | xargs printf '%.0f') x faster"
else
  echo "activity is not installed (R_LIBS): no side-by-side figure"
fi
