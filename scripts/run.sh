#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window in examples/, where
# InputData.txt is a real matrix: Enter runs 10000 randomizations, with the
# results in examples/OutPutData.txt. When the window cannot start (no display,
# or one that cannot be opened) it runs the same analysis through quarvel-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking the Debian packages Quarvel needs (scripts/install-deps.sh)..."
bash scripts/install-deps.sh
# Quiet unless the build fails.
quiet() { local log; log=$("$@" 2>&1) || { echo "$log" >&2; exit 1; }; }
echo "Configuring the build in build/..."
quiet cmake -S . -B build -G Ninja
echo "Building quarvel and quarvel-cli in build/ (the first build takes a few minutes)..."
quiet cmake --build build -j "$(nproc)"
echo "Built."
cd examples
# The window says itself why it cannot start, and exits with 1 then (or Qt
# aborts it); closed normally it exits with 0.
status=0
../build/quarvel || status=$?
if [ "$status" -ne 0 ]; then
  echo "The window could not start: running the analysis with quarvel-cli instead."
  exec ../build/quarvel-cli InputData.txt -o OutPutData.txt -n 10000
fi
