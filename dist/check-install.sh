#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed quarvel-cli on
# the installed example from another folder: it must print and write what the
# build's quarvel-cli does on the example in the source tree.
# Usage: check-install.sh BUILD_FOLDER BUILD_QUARVEL_CLI SOURCE_EXAMPLES
set -euo pipefail
Build=$1 Cli=$2 Examples=$3

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$Build" --prefix "$Work/prefix" >"$Work/install.log" || fail "$(cat "$Work/install.log")"
Installed=$Work/prefix/bin/quarvel-cli
Example=$Work/prefix/share/quarvel/examples/InputData.txt
for File in "$Installed" "$Example" "$Work/prefix/share/doc/quarvel/LICENSE" \
    "$Work/prefix/share/doc/quarvel/docs/cli.md"; do
  [ -f "$File" ] || fail "not installed: ${File#"$Work/prefix/"}"
done
cmp "$Example" "$Examples/InputData.txt" || fail "installed example differs from the source's"

mkdir "$Work/installed" "$Work/build"
(cd "$Work/installed" && LC_ALL=C "$Installed" "$Example" -o out.txt -n 2000 --seed 7 --stats >printed.txt)
(cd "$Work/build" && LC_ALL=C "$Cli" "$Examples/InputData.txt" -o out.txt -n 2000 --seed 7 --stats >printed.txt)
# The run facts name the input as given and the time of the run: left out.
for Printed in "$Work/installed/printed.txt" "$Work/build/printed.txt"; do
  grep -v -E '^(Input file|Started): ' "$Printed" >"$Printed.compared" || true
done
cmp "$Work/installed/printed.txt.compared" "$Work/build/printed.txt.compared" ||
  fail "installed quarvel-cli prints another summary"
cmp "$Work/installed/out.txt" "$Work/build/out.txt" || fail "installed quarvel-cli writes another results file"
# The picture module is found in the installed library folder, not beside the build's program.
# The picture's title names the input as given: the same name in both folders.
cp "$Example" "$Work/installed/in.txt"
cp "$Examples/InputData.txt" "$Work/build/in.txt"
(cd "$Work/installed" && "$Installed" in.txt -o out2.txt -n 200 --plot picture.svg >/dev/null 2>&1) ||
  fail "installed quarvel-cli cannot draw"
(cd "$Work/build" && "$Cli" in.txt -o out2.txt -n 200 --plot picture.svg >/dev/null 2>&1)
cmp "$Work/installed/picture.svg" "$Work/build/picture.svg" || fail "installed quarvel-cli draws another picture"
[ "$("$Installed" --version)" = "$("$Cli" --version)" ] || fail "installed quarvel-cli has another version"
echo "installed quarvel-cli matches the build's"
