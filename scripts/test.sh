#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a normal
# build; the cross builds for Windows and aarch64 under wine and qemu and the
# portable 80-bit type natively; clang with libc++; AddressSanitizer and UBSan
# on the core and its tests; a short run of each fuzz target; and the R package
# (its tests, the portable type's results, its cross-compiled sources, R CMD check).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DQUARVEL_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
bash dist/check-deb.sh build

# The cross builds for Windows and aarch64, their suites under wine and qemu,
# and quarvel-cli's outputs compared byte for byte with the native build's.
bash scripts/test-platforms.sh build

# The core, its suites and quarvel-cli with clang and libc++ (macOS's compiler
# and library), quarvel-cli's outputs compared with the build above.
bash scripts/test-libcxx.sh build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON \
  -DQUARVEL_WINDOW=OFF -DQUARVEL_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The fuzz targets alone, with clang, each run for a few seconds on its seeds.
cmake -S . -B build-fuzz -G Ninja -DQUARVEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"

# The R package, installed into a library in the build tree; its tests compare
# it with the quarvel-cli built above. R CMD check must find no ERROR or WARNING.
bash r/install.sh build/r/lib build/r
export QUARVEL_CLI="$PWD/build/quarvel-cli"
export R_LIBS="$PWD/build/r/lib"
Rscript -e 'testthat::test_dir("r/tests/testthat", package = "quarvel", load_package = "installed",
                               stop_on_failure = TRUE)'
# The package once more with the core's portable 80-bit type (as on ARM):
# the same overlap_test() results, bit for bit; and its sources cross-compiled
# for aarch64 and Windows.
bash scripts/test-r-portable.sh build/r/quarvel_*.tar.gz build/r/lib build/r/lib-portable
bash scripts/test-r-cross.sh build/r-cross
(cd build/r && R CMD check --no-manual quarvel_*.tar.gz)
if grep -E "^Status: .*(WARNING|ERROR)" build/r/quarvel.Rcheck/00check.log; then
  echo "R CMD check: see build/r/quarvel.Rcheck/00check.log" >&2
  exit 1
fi
