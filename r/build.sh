#!/usr/bin/env bash
# Builds the source package quarvel_VERSION.tar.gz into OUTDIR (default: the
# current folder). The tarball carries the core's sources in src/core/, so that
# R CMD check and an install on another machine need no checkout of the tree.
#
#   bash r/build.sh [OUTDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The package as git would check it out (nothing a build in place left), with
# the core beside its own C++.
mkdir "$tmp/quarvel"
(cd "$here" && tar --exclude='*.o' --exclude='*.so' --exclude=src/Makevars -cf - .) | tar -xf - -C "$tmp/quarvel"
mkdir -p "$tmp/quarvel/src/core"
(cd "$here/../core" && tar --exclude='*.o' -cf - include src exact-fp.flags) | tar -xf - -C "$tmp/quarvel/src/core"
cp "$here/../LICENSE" "$tmp/quarvel/src/core/"
# libcsv for systems without it (LGPL 2.1, its licence beside it).
mkdir -p "$tmp/quarvel/src/libcsv"
cp "$here/../third_party/libcsv/"{csv.h,libcsv.c,COPYING,README} "$tmp/quarvel/src/libcsv/"
mkdir -p "$tmp/quarvel/inst/doc"
cp "$here/../docs/statistics.md" "$tmp/quarvel/inst/doc/"
(cd "$tmp" && R CMD build --no-build-vignettes --no-manual quarvel >/dev/null)
cp "$tmp"/quarvel_*.tar.gz "$out/"
ls "$out"/quarvel_*.tar.gz
