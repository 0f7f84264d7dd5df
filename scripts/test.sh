#!/usr/bin/env bash
# Sets up, builds and runs every test: the scripts' own, the native suite
# through ctest, then the type check and every workspace's tests through one
# vitest run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# After set-up: on a fresh machine the pinned Node only exists once it ran.
source scripts/node-path.sh
bash scripts/build.sh

status=0
bash scripts/tests/node_choice_test.sh || status=1
(cd build/desktop && ctest --output-on-failure -j "$(nproc)") || status=1
npm run typecheck --silent || status=1
npx vitest run --passWithNoTests || status=1
exit $status
