#!/usr/bin/env bash
# One quarvel-cli batch of a network of sites against one process per site:
# 200 site matrices of 13 x 24, 10 000 randomizations each, written by awk
# (the same files every time). Both write every site's results file; hyperfine
# runs the two alternately and reports their medians.
# Usage: [PIN="taskset -c 0,1"] bench/batch.sh [path/to/quarvel-cli [RUNS]]   (default: build/quarvel-cli, 5 runs)
#   PIN: a command both sides run under (two cores of a larger machine); each
#   process then takes the cores it may run on as its threads.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/quarvel-cli}")
runs=${2:-5}
pin=${PIN:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/sites" "$work/one" "$work/batch"
awk -v dir="$work/sites" 'BEGIN {
  seed = 7
  for (s = 1; s <= 200; s++) {
    file = sprintf("%s/site%03d.txt", dir, s)
    for (i = 0; i < 13; i++) {
      sum = 0
      for (k = 0; k < 24; k++) { seed = (seed * 1103515245 + 12345) % 2147483648; v[k] = 1 + seed % 1000; sum += v[k] }
      line = ""
      for (k = 0; k < 24; k++) line = line (k ? "\t" : "") sprintf("%.6f", v[k] * 100 / sum)
      print line > file
    }
    close(file)
  }
}'
cat > "$work/separate.sh" <<END
for f in "$work"/sites/*.txt; do
  "$cli" "\$f" -o "$work/one/\$(basename "\$f")" -n 10000 --quiet > /dev/null
done
END
batch="$pin $cli $(echo "$work"/sites/*.txt) -o $work/batch -n 10000 --quiet"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The same results files either way, first.
bash "$work/separate.sh"
$batch > /dev/null
for f in "$work"/one/*.txt; do cmp -s "$f" "$work/batch/$(basename "$f")" || { echo "differs: $f" >&2; exit 1; }; done
echo "the batch's 200 results files equal the separate runs'"

hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n "200 processes, one a site" "$pin bash $work/separate.sh" \
  -n "one batch of 200 sites" "$batch"
python3 - "$work/times.json" <<'END'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
one, batch = r["200 processes, one a site"], r["one batch of 200 sites"]
print(f"medians: 200 processes {one['median']:.2f} s, one batch {batch['median']:.2f} s: "
      f"{one['median'] / batch['median']:.2f} x")
END
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
