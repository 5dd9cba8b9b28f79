#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Quarvel needs;
# does nothing when they are all there already.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libcsv-dev
  libmpfr-dev                                             # the oracle of tests/test_ext80.cpp
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxcb1-dev fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth xdotool xclip x11-utils imagemagick locales  # the window's tests
  bsdutils                                                # script: quarvel-cli's progress test
  clang libclang-rt-14-dev                                # the fuzz targets (fuzz/)
  libc++-14-dev libc++abi-14-dev googletest               # scripts/test-libcxx.sh, test-r-cross.sh: libc++
  hyperfine time                                          # bench/time-cli.sh, bench/batch.sh
  parallel                                                # quarvel-cli --shard's test of a job array
  help2man man-db desktop-file-utils dpkg-dev file        # manual pages, desktop entry, .deb
  r-base-dev r-cran-rcpp r-cran-testthat r-cran-withr     # the R package in r/
  g++-mingw-w64-x86-64-posix wine wine64 zip              # scripts/test-platforms.sh, release-windows.sh
  g++-aarch64-linux-gnu qemu-user                         # scripts/test-platforms.sh: aarch64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing (a few minutes on a fresh machine): ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
