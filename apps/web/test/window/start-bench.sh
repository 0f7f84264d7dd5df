#!/usr/bin/env bash
# Start to a painted library and close to exit in the real window, beside a
# bare web view (start-bench.mjs), in a keyring session of its own and under
# a virtual display; prints the figures.
#   start-bench.sh <window test program> <account origin> <bare window>
source "$(dirname "$0")/journey.sh"
bare="$3"
timeout 900 bash "$root/apps/desktop/tests/run_with_keyring.sh" \
  xvfb-run -a -s "-noreset -screen 0 1600x1000x24" node "$here/start-bench.mjs" "$program" "$origin" "$bare" > "$out" 2>&1
status=$?
grep -a -E '^(BENCH|ROW) ' "$out" | grep -v '^BENCH runs'
end_journey
