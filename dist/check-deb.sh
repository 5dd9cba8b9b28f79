#!/usr/bin/env bash
# Builds the Debian package in a build folder and checks it: what it holds,
# its version against quarvel-cli --version, and the libraries it needs.
# Usage: check-deb.sh BUILD_FOLDER
set -euo pipefail
Build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -f "$Build"/quarvel_*.deb
(cd "$Build" && cpack -G DEB >/dev/null)
Deb=$(echo "$Build"/quarvel_*.deb)
dpkg-deb -I "$Deb"
Contents=$(dpkg-deb -c "$Deb")
echo "$Contents"
for Path in usr/bin/quarvel usr/bin/quarvel-cli usr/lib/quarvel/libquarvel-plot.so \
    usr/share/applications/quarvel.desktop \
    usr/share/icons/hicolor/scalable/apps/quarvel.svg usr/share/man/man1/quarvel.1 \
    usr/share/man/man1/quarvel-cli.1 usr/share/quarvel/examples/InputData.txt \
    usr/share/quarvel/examples/README.md usr/share/doc/quarvel/README.md usr/share/doc/quarvel/LICENSE \
    usr/share/doc/quarvel/CONTRIBUTING.md usr/share/doc/quarvel/docs/cli.md usr/share/doc/quarvel/docs/input.md \
    usr/share/doc/quarvel/docs/statistics.md usr/share/doc/quarvel/docs/r.md \
    usr/share/doc/quarvel/docs/architecture.md usr/share/doc/quarvel/docs/performance.md \
    usr/share/doc/quarvel/docs/window.png; do
  grep -q " \./$Path\$" <<<"$Contents" || fail "$Deb lacks /$Path"
done
[ "quarvel-cli $(dpkg-deb -f "$Deb" Version)" = "$("$Build/quarvel-cli" --version)" ] ||
  fail "package version $(dpkg-deb -f "$Deb" Version) differs from quarvel-cli --version"
# dpkg-shlibdeps found the libraries of both programs.
for Library in libqt6widgets6 libqt6svg6 libcsv3 libstdc++6; do
  dpkg-deb -f "$Deb" Depends | grep -q "$Library" || fail "package does not depend on $Library"
done
echo "package $Deb checked"
