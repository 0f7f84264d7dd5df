#!/usr/bin/env bash
# Focus mode inside the real window (focus.mjs), in a keyring session of its
# own and under a virtual display, against the local account server.
#   focus.sh <window test program> <account origin>
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
if [[ ! "$2" =~ ^http://127\.0\.0\.1:[0-9]+$ ]]; then
  echo "built against $2, not a local account server: nothing to run"
  exit 0
fi
source "$root/scripts/node-path.sh"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
timeout 240 bash "$root/apps/desktop/tests/run_with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/focus.mjs" "$1" "$2" > "$out" 2>&1
status=$?
grep -a '^\(PASS\|FAIL\) ' "$out"
[ "$status" -eq 0 ] || { echo "--- output (exit status $status)"; cat "$out"; }
exit "$status"
