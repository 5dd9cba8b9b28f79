#!/usr/bin/env bash
# docs/cli.md shows quarvel-cli --help in full: the block under the line
# "`quarvel-cli --help`:" must be what the program prints.
# Usage: check-docs-help.sh DOC QUARVEL_CLI
set -euo pipefail
Doc=$1 Cli=$2
# The trailing x keeps the blank lines at the end, which $(...) would drop.
Shown=$(awk '$0 == "`quarvel-cli --help`:" { Found = 1; next }
             Found && $0 == "```" { if (In) exit; In = 1; next }
             In' "$Doc"; echo x)
Printed=$("$Cli" --help; echo x)
if [ "$Shown" != "$Printed" ]; then
  diff <(printf '%s' "$Shown") <(printf '%s' "$Printed") >&2 || true
  echo "FAIL: the --help in $Doc differs from what $Cli prints (above: < the page, > the program)" >&2
  exit 1
fi
echo "the --help in $Doc is the program's"
