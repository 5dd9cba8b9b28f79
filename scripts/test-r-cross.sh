#!/usr/bin/env bash
# Compiles the R package's sources (the core and the package's own C++ in
# r/src, with the bundled libcsv) for the systems R users have and this
# machine has no R for: aarch64 Linux (g++ and clang++; no x87, so the
# portable 80-bit type, as on Apple's arm64 too) and Windows x86-64 (MinGW-w64,
# as Rtools, with the native type and with the portable one forced), with the
# flags configure gives. A compile-only check: R's and Rcpp's headers are the
# host's (/usr/share/R/include and Rcpp's own), through a folder of their own
# so that no other host header reaches the cross compilers. The package's
# self-test of the 80-bit arithmetic (r/tools/ext-selftest.cpp), built for
# each target, runs under qemu-aarch64 and wine.
#
#   bash scripts/test-r-cross.sh [WORKDIR]   (default: build-r-cross)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=${1:-build-r-cross}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
# wine's prefix: test-platforms.sh's where it made one, else one here.
prefix=$top/build-windows/wine
[ -d "$prefix" ] || prefix=$out/wine
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$prefix}

rcpp=$(Rscript -e 'cat(system.file("include", package = "Rcpp"))')
mkdir -p "$out/headers"
ln -sfn /usr/share/R/include "$out/headers/R"
ln -sfn "$rcpp" "$out/headers/Rcpp"

# The package's C++: its own sources and every core source, as r/configure
# globs them; libcsv as C.
sources=(r/src/*.cpp core/src/*/*.cpp)
fp_flags=$(cat core/exact-fp.flags)

# One target: compiles every source side by side, warnings counted from the
# package's and the core's code only (R's and Rcpp's headers are -isystem).
build() {  # name, C++ compiler, C compiler, runner (empty: none), extra flags...
  local name=$1 cxx=$2 cc=$3 runner=$4
  shift 4
  local dir=$out/$name
  rm -rf "$dir" && mkdir -p "$dir"
  # configure's rule: a flag the compiler cannot honour on the target is left out.
  local flags=() flag
  for flag in $fp_flags; do
    # shellcheck disable=SC2086  # $cxx may hold a --target
    if [[ $($cxx "$@" "$flag" -x c++ -c /dev/null -o /dev/null 2>&1) == *[Uu]nsupported* ]]; then
      echo "  $name: $flag left out (the compiler cannot honour it on this target)"
    else
      flags+=("$flag")
    fi
  done
  local common=(-O2 -Wall -Wextra -Wpedantic "${flags[@]}" -pthread "$@")
  # RcppExports.cpp, made by Rcpp, casts its functions to R's DL_FUNC.
  # shellcheck disable=SC2016
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
    src=$1; shift
    obj="'"$dir"'/$(echo "$src" | tr / _).o"
    extra=""; [ "$src" = r/src/RcppExports.cpp ] && extra=-Wno-cast-function-type
    "$@" $extra -c "$src" -o "$obj" 2>"$obj.log" || { cat "$obj.log"; exit 255; }' _ {} \
    $cxx -std=gnu++20 "${common[@]}" -isystem "$out/headers/R" -isystem "$out/headers/Rcpp" \
    -Icore/include -Icore/src -Ir/src -Ithird_party/libcsv || { echo "  $name: FAILED to compile"; return 1; }
  $cc -O2 "$@" -c third_party/libcsv/libcsv.c -o "$dir/libcsv.o" 2>"$dir/libcsv.o.log" ||
    { cat "$dir/libcsv.o.log"; return 1; }
  local warnings
  warnings=$(cat "$dir"/*.log | grep -c 'warning:' || true)
  # The self-test, linked for the target and run where an emulator is given.
  local selftest="not run"
  if [ -n "$runner" ]; then
    $cxx -std=gnu++20 "${common[@]}" -static -Icore/include -Ir/src r/tools/ext-selftest.cpp core/src/base/Ext80.cpp \
      -o "$dir/ext-selftest.exe" 2>>"$dir/selftest.log" || { cat "$dir/selftest.log"; return 1; }
    # shellcheck disable=SC2086
    selftest=$($runner "$dir/ext-selftest.exe" 2>>"$dir/selftest.log" | tr -d '\r') || selftest="FAILED ($(cat "$dir/selftest.log"))"
  fi
  echo "  $name: ${#sources[@]} C++ sources and libcsv compiled, $warnings warnings; self-test: $selftest"
  [ "$warnings" -eq 0 ] || { cat "$dir"/*.log; return 1; }
  case $selftest in FAILED*) return 1 ;; esac
}

echo "The R package's sources, cross-compiled"
status=0
build aarch64-g++ aarch64-linux-gnu-g++ aarch64-linux-gnu-gcc "qemu-aarch64" -fPIC -DQUARVEL_PORTABLE_EXT=1 || status=1
build aarch64-clang++ "clang++ --target=aarch64-linux-gnu" "clang --target=aarch64-linux-gnu" "qemu-aarch64" \
  -fPIC -DQUARVEL_PORTABLE_EXT=1 || status=1
build windows x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix wine || status=1
build windows-portable x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix wine -DQUARVEL_PORTABLE_EXT=1 || status=1
# macOS's compiler and library as far as this machine has them: clang++ with
# LLVM's libc++ (libc++-14-dev) and a 64-bit long double, as on Apple's arm64.
# Compile-only, and only when asked (QUARVEL_TEST_LIBCXX=1): the package's
# and the core's sources build with libc++ 14, but Debian's Rcpp (1.0.10)
# names std::result_of in its headers, which libc++ leaves out of C++20
# (mended in Rcpp's releases after 1.0.10, which CRAN's macOS builds use);
# libc++'s macro that keeps the removed traits stands in for a newer Rcpp
# here. scripts/test-libcxx.sh builds and runs the core with libc++ on every
# test run.
if [ "${QUARVEL_TEST_LIBCXX:-0}" = 1 ]; then
  build libcxx-ld64 "clang++ -stdlib=libc++ -mlong-double-64" "clang -mlong-double-64" "" -DQUARVEL_PORTABLE_EXT=1 \
    -D_LIBCPP_ENABLE_CXX20_REMOVED_TYPE_TRAITS || status=1
else
  echo "  clang++ with libc++ (macOS's library): not built (QUARVEL_TEST_LIBCXX=1 builds it; Rcpp 1.0.10's headers need std::result_of, which libc++'s C++20 has not)"
fi
exit $status
