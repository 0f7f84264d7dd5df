#!/usr/bin/env bash
# Runs every benchmark and prints its figures, then the table of the rows
# each benchmark marks (scripts/bench-table.mjs), from the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
{
  for bench in build/desktop/bench_*; do
    [ -x "$bench" ] && "$bench"
  done
  npm run bench --silent
} 2>&1 | tee "$log"
node scripts/bench-table.mjs "$log"
