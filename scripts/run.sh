#!/usr/bin/env bash
# Installs what is missing, builds, and runs an analysis of the bundled example
# matrix examples/InputData.txt (10000 randomizations, results in
# examples/OutPutData.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
cd examples
exec ../build/quarvel-cli InputData.txt -o OutPutData.txt -n 10000
