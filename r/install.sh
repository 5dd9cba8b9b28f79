#!/usr/bin/env bash
# Builds the R package quarvel from this tree and installs it into the R
# library LIBDIR (default: R's own).
#
#   bash r/install.sh [LIBDIR [PKGDIR]]
#
# The package is assembled in a temporary folder: r/ (the R code, the glue in
# r/src, the help pages and tests) plus copies of the core's sources from
# funcs/ and analysis/ and of the table reader in table/ in its src/, and the example matrices from examples/ in
# its inst/extdata/. So the package compiles the very files the programs are
# built from, and nothing is copied into the tree. PKGDIR, when given, keeps
# the source package quarvel_VERSION.tar.gz that R CMD check takes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
lib=${1:-}
keep=${2:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pkg=$tmp/quarvel
mkdir -p "$pkg"
cp -R "$here/DESCRIPTION" "$here/NAMESPACE" "$here/configure" "$here/R" "$here/src" "$here/man" \
  "$here/tests" "$here/inst" "$pkg/"
cp "$top"/funcs/*.cpp "$top"/funcs/*.h "$top"/analysis/*.cpp "$top"/analysis/*.h \
  "$top"/table/*.cpp "$top"/table/*.h "$pkg/src/"
cp "$top"/examples/InputData.txt "$top"/examples/InputData.names.txt \
  "$top"/examples/kerinci_zone4.txt "$top"/examples/kerinci_zone4.names.txt "$pkg/inst/extdata/"
Rscript -e 'Rcpp::compileAttributes(commandArgs(TRUE)[1])' "$pkg" >/dev/null

(cd "$tmp" && R CMD build --no-build-vignettes --no-manual quarvel >/dev/null)
tarball=$(ls "$tmp"/quarvel_*.tar.gz)
if [ -n "$lib" ]; then
  mkdir -p "$lib"
  R CMD INSTALL --library="$lib" "$tarball"
else
  R CMD INSTALL "$tarball"
fi
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$tarball" "$keep/"
fi
