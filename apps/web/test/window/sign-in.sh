#!/usr/bin/env bash
# Signing in inside the real window (sign-in.mjs), in a keyring session of
# its own and under a virtual display; then no token it was issued may
# appear in anything the run printed.
#   sign-in.sh <window test program> <account origin>
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
if [[ ! "$2" =~ ^http://127\.0\.0\.1:[0-9]+$ ]]; then
  echo "built against $2, not a local account server: nothing to run"
  exit 0
fi
source "$root/scripts/node-path.sh"
out="$(mktemp)"
tokens="$(mktemp)"
trap 'rm -f "$out" "$tokens"' EXIT
OMBRAIL_TOKENS_FILE="$tokens" timeout 300 bash "$root/apps/desktop/tests/run_with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/sign-in.mjs" "$1" "$2" > "$out" 2>&1
status=$?
grep -a '^\(PASS\|FAIL\) ' "$out"
if [ ! -s "$tokens" ]; then
  echo "FAIL the run did not finish"; status=1
elif grep -aqFf "$tokens" "$out"; then
  echo "FAIL a token appears in the output"; status=1
else
  echo "PASS no token appears in the output"
fi
[ "$status" -eq 0 ] || { echo "--- output"; cat "$out"; }
exit "$status"
