#!/usr/bin/env bash
# The R package with the core's portable 80-bit type in place of the native
# long double must give the native package's results bit for bit: installs the
# source package TARBALL once more with the portable type forced
# (QUARVEL_PORTABLE_EXT=1) into PORTABLE_LIB, runs the same overlap_test()
# calls with both (pairs and exact tests, every null model, matrices read from
# files with their 80-bit cells, matrices from records, a matrix of R's own
# doubles rescaled) and compares the results with identical(), less the times
# and thread counts.
#
#   bash scripts/test-r-portable.sh TARBALL NATIVE_LIB PORTABLE_LIB
set -euo pipefail
tarball=$1 native_lib=$2 portable_lib=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$portable_lib"
export MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}"
QUARVEL_PORTABLE_EXT=1 R CMD INSTALL --library="$portable_lib" "$tarball" >"$work/install.log" 2>&1 ||
  { tail -20 "$work/install.log"; exit 1; }
grep -q "80-bit arithmetic: portable type, self-test passed" "$work/install.log" ||
  { echo "the package in $portable_lib was not built with the portable type:" >&2; grep configure: "$work/install.log" >&2; exit 1; }

cat >"$work/run.R" <<'END'
library(quarvel)
f <- function(name) system.file("extdata", name, package = "quarvel")
strip <- function(r) {
  r$threads <- NULL
  r$facts[c("threads", "start_time", "elapsed_seconds")] <- NULL
  r
}
z4 <- read_quarvel_matrix(f("kerinci_zone4.txt"), names = f("kerinci_zone4.names.txt"))
input <- read_quarvel_matrix(f("InputData.txt"), names = f("InputData.names.txt"))
records <- utils::read.csv(f("kerinci_records.csv"))
runs <- list(cells = list(attr(z4, "exact"), attr(input, "exact")))
for (null in c("classic", "uniform", "rotate")) {
  runs[[paste("zone4", null)]] <- strip(overlap_test(z4, n = 2000, seed = 11, null = null, threads = 2))
  runs[[paste("input", null)]] <- strip(overlap_test(input, n = 1000, seed = 5, null = null, threads = 2))
}
by_zone <- suppressMessages(overlap_test(records, species = "Sps", time = "Time", group = "Zone", min_records = 10,
                                         n = 1000, seed = 3, null = "rotate", threads = 2))
runs$records <- lapply(unclass(by_zone), strip)
runs$doubles <- strip(suppressWarnings(overlap_test(unclass(z4)[seq_len(nrow(z4)), ] / 3, n = 1000, seed = 2)))
saveRDS(runs, commandArgs(TRUE)[1])
END
for side in native portable; do
  lib=$native_lib
  [ $side = portable ] && lib=$portable_lib
  R_LIBS=$lib Rscript "$work/run.R" "$work/$side.rds"
done
Rscript -e '
a <- readRDS(commandArgs(TRUE)[1]); b <- readRDS(commandArgs(TRUE)[2])
differ <- names(a)[!mapply(identical, a, b[names(a)])]
cat(sprintf("R package, portable 80-bit type against native: %d of %d cases identical\n",
            length(a) - length(differ), length(a)))
for (k in differ) { cat("  DIFF", k, "\n"); print(utils::head(all.equal(a[[k]], b[[k]]), 5)) }
if (length(differ) || !identical(names(a), names(b))) quit(status = 1)
' "$work/native.rds" "$work/portable.rds"
