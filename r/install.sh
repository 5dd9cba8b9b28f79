#!/usr/bin/env bash
# Builds the R package quarvel in r/ as a source tarball (r/build.sh) and
# installs it into the R library LIBDIR (default: R's own).
#
#   bash r/install.sh [LIBDIR [PKGDIR]]
#
# PKGDIR, when given, keeps the source package quarvel_VERSION.tar.gz that
# R CMD check takes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=${1:-}
keep=${2:-}

# The core has some twenty sources: compiled side by side.
export MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bash "$here/build.sh" "$tmp" >/dev/null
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
