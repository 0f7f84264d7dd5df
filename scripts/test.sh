#!/usr/bin/env bash
# Sets up, builds and runs every test: the scripts' own, the native suite
# through ctest with the type check beside it, then every workspace's tests
# through one vitest run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# After set-up: on a fresh machine the pinned Node only exists once it ran.
source scripts/node-path.sh
bash scripts/build.sh

status=0
bash scripts/tests/node_choice_test.sh || status=1
# The type check runs beside ctest, whose window journeys take one at a time
# and mostly wait on the page and the account server; its report follows.
typecheck_log="$(mktemp)"
npm run typecheck --silent > "$typecheck_log" 2>&1 &
typecheck=$!
(cd build/desktop && ctest --output-on-failure -j "$(nproc)") || status=1
wait "$typecheck" || status=1
cat "$typecheck_log"
rm -f "$typecheck_log"
npx vitest run --passWithNoTests || status=1
exit $status
