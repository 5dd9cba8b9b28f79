#!/usr/bin/env bash
# Keeps what the R package in r/ holds of its own in step with the tree: the
# example matrices it bundles (r/inst/extdata/, from examples/) and
# r/src/RcppExports.cpp and r/R/RcppExports.R, regenerated from the package's
# attributes. The core's sources are not copied: the package compiles them
# from core/ (r/configure), and r/build.sh puts them into its tarball.
#
#   bash scripts/sync-r-sources.sh           # bring r/ up to date
#   bash scripts/sync-r-sources.sh --check   # only say what is out of date
#
# --check exits with status 1 when r/ differs from the tree, so that a
# forgotten sync fails the tests (ctest runs it) instead of shipping an R
# package with old exports.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: bash scripts/sync-r-sources.sh [--check]" >&2; exit 2 ;;
esac

shopt -s nullglob
examples=(InputData.txt InputData.names.txt kerinci_zone4.txt kerinci_zone4.names.txt)
extdata=r/inst/extdata

stale=()
note() { stale+=("$1"); }

# Copies SOURCE to TARGET when they differ (only then, so that an in-place
# build of the package does not recompile what has not changed). WHAT names
# the source in messages.
put() {
  local source=$1 target=$2 what=${3:-$1}
  if [ ! -e "$target" ]; then
    note "$target is missing ($what)"
  elif ! cmp -s "$source" "$target"; then
    note "$target differs from $what"
  else
    return 0
  fi
  [ "$check" -eq 1 ] || { cp "$source" "$target"; echo "updated $target"; }
}

for name in "${examples[@]}"; do
  put "examples/$name" "$extdata/$name"
done

# RcppExports: regenerated from a copy of the package's R side and its own
# C++, then compared.
if ! command -v Rscript >/dev/null; then
  echo "sync-r-sources: Rscript not found; RcppExports left as they are" >&2
else
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/r/src" "$tmp/r/R"
  cp r/DESCRIPTION r/NAMESPACE "$tmp/r/"
  cp r/R/*.R "$tmp/r/R/"
  for f in r/src/*.cpp r/src/*.h; do cp "$f" "$tmp/r/src/"; done
  if ! Rscript -e 'invisible(Rcpp::compileAttributes(commandArgs(TRUE)[1]))' "$tmp/r" >/dev/null; then
    echo "sync-r-sources: Rcpp::compileAttributes failed (is r-cran-rcpp installed?)" >&2
    exit 1
  fi
  for f in src/RcppExports.cpp R/RcppExports.R; do
    if [ -e "$tmp/r/$f" ]; then
      put "$tmp/r/$f" "r/$f" "what Rcpp::compileAttributes writes"
    elif [ -e "r/$f" ]; then
      note "r/$f is left over: the package exports nothing through Rcpp attributes"
      [ "$check" -eq 1 ] || { rm -f "r/$f"; echo "removed r/$f"; }
    fi
  done
fi

if [ "$check" -eq 1 ] && [ "${#stale[@]}" -gt 0 ]; then
  echo "The R package in r/ is out of date with the tree:" >&2
  printf '  %s\n' "${stale[@]}" >&2
  echo "Run: bash scripts/sync-r-sources.sh, then commit r/." >&2
  exit 1
fi
