#!/usr/bin/env bash
# Runs every benchmark and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
for bench in build/desktop/bench_*; do
  [ -x "$bench" ] && "$bench"
done
npm run bench --silent
