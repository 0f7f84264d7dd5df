# Sourced by the window journeys (<name>.sh <window test program> <account
# origin>): nothing to run unless the build names a local account server;
# run_journey then runs a script of this folder in the real window, in a
# keyring session of its own and under a virtual display.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
program="$1"
origin="$2"
if [[ ! "$origin" =~ ^http://127\.0\.0\.1:[0-9]+$ ]]; then
  echo "built against $origin, not a local account server: nothing to run"
  exit 0
fi
source "$root/scripts/node-path.sh"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

# run_journey <script.mjs>: its output kept in $out, its PASS and FAIL lines
# printed, its exit status in $status. The limit only stops a hang: ctest's own (web_window.cmake)
# is a minute longer (OMBRAIL_TEST_TIMEOUT), so a journey that hangs still prints what it saw. The
# virtual display never resets when its last window closes (as a desktop
# session's does not): a program starting again right after (a restart, a
# second launch) would otherwise meet a display that refuses it for a moment.
# Its keys never repeat: the typing tool holds each key down for as long as
# a busy machine makes it, and a key held past the display's repeat delay
# would be typed again.
run_journey() {
  timeout 540 bash "$root/apps/desktop/tests/run_with_keyring.sh" \
    xvfb-run -a -s "-noreset -screen 0 1600x1000x24 -ardelay 60000" node "$here/$1" "$program" "$origin" > "$out" 2>&1
  status=$?
  grep -a '^\(PASS\|FAIL\) ' "$out"
}

# end_journey: everything printed when something failed; exits with $status.
end_journey() {
  [ "$status" -eq 0 ] || { echo "--- output (exit status $status)"; cat "$out"; }
  exit "$status"
}
