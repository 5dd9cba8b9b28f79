#!/usr/bin/env bash
# Builds the R package quarvel in r/ and installs it into the R library
# LIBDIR (default: R's own).
#
#   bash r/install.sh [LIBDIR [PKGDIR]]
#
# The package must be in step with the core first (scripts/sync-r-sources.sh
# says what to do when it is not). PKGDIR, when given, keeps the source package
# quarvel_VERSION.tar.gz that R CMD check takes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=${1:-}
keep=${2:-}

bash "$here/../scripts/sync-r-sources.sh" --check

# Built in a temporary folder, so that nothing is left in r/.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && R CMD build --no-build-vignettes --no-manual "$here" >/dev/null)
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
