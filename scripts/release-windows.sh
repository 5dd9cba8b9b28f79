#!/usr/bin/env bash
# Builds quarvel-cli for Windows x86-64 with MinGW-w64 and packs it with the
# examples and the documentation into dist/quarvel-cli-VERSION-windows-x86_64.zip.
# The program is one .exe with the C and C++ runtimes linked in: it needs no
# DLL; any the linker left are listed and packed beside it. Pictures (--plot)
# and the window need Qt 6 for Windows, which Debian does not ship: build those
# on Windows (MSYS2's mingw-w64-x86_64-qt6) with the ordinary CMake build.
#
# usage: scripts/release-windows.sh [OUTPUT_DIR]   (default: build-windows-release)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=${1:-build-windows-release}
dir=build-windows-release
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

mkdir -p "$dir/host-headers"
ln -sfn /usr/include/CLI "$dir/host-headers/CLI"
ln -sfn /usr/include/nlohmann "$dir/host-headers/nlohmann"
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQUARVEL_WINDOW=OFF -DQUARVEL_PLOT=OFF -DQUARVEL_MAN=OFF -DBUILD_TESTING=OFF \
  -DQUARVEL_HEADER_LIBS="$top/$dir/host-headers" >/dev/null
cmake --build "$dir" -j "$jobs" --target quarvel-cli
x86_64-w64-mingw32-strip -o "$dir/quarvel-cli.stripped.exe" "$dir/quarvel-cli.exe"

version=$(sed -n 's/^project(Quarvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quarvel-cli-$version-windows-x86_64
stage=$(mktemp -d)
pack=$stage/$name
mkdir -p "$pack/docs" "$pack/examples"
cp "$dir/quarvel-cli.stripped.exe" "$pack/quarvel-cli.exe"

# The DLLs it imports beyond those of Windows itself.
system_dlls='^(kernel32|user32|advapi32|msvcrt|ucrtbase|ws2_32|shell32|ole32|bcrypt|ntdll|api-ms-win-.*)\.dll$'
for dll in $(x86_64-w64-mingw32-objdump -p "$pack/quarvel-cli.exe" | sed -n 's/^\s*DLL Name: //p'); do
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls"; then
    found=$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32 -iname "$dll" | head -1)
    [ -n "$found" ] || { echo "$dll: not found" >&2; exit 1; }
    cp "$found" "$pack/"
    echo "packed $dll"
  fi
done

cp README.md LICENSE "$pack/"
cp docs/cli.md docs/input.md docs/statistics.md docs/install.md "$pack/docs/"
cp examples/README.md examples/InputData.txt examples/InputData.names.txt examples/kerinci_zone4.txt \
   examples/kerinci_zone4.names.txt examples/safari_SA_noheader.txt examples/safari_SA_noheader.names.txt \
   "$pack/examples/"
# libcsv is linked in: its licence goes with it.
cp third_party/libcsv/COPYING "$pack/COPYING.libcsv"
# Text files with Windows line ends, for Notepad; the examples stay as they are.
for f in "$pack"/README.md "$pack"/LICENSE "$pack"/COPYING.libcsv "$pack"/docs/*.md; do
  sed -i 's/\r$//; s/$/\r/' "$f"
done

mkdir -p "$out"
rm -f "$out/$name.zip"
out_abs=$(cd "$out" && pwd)
(cd "$stage" && find "$name" -exec touch -d "@0" {} + && LC_ALL=C zip -q -X -r "$out_abs/$name.zip" "$name")
rm -rf "$stage"
echo "$out/$name.zip"
