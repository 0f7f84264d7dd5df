#!/usr/bin/env bash
# Real keys typed into a text of the account's workspace in the real window,
# the window closed at once, the program started again: the text is there.
#   typing.sh <window test program>
set -uo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${2:-}" != "--inside" ]; then
  out="$(mktemp)"
  trap 'rm -f "$out"' EXIT
  timeout 540 bash "$here/../../../desktop/tests/run_with_keyring.sh" \
    xvfb-run -a -s "-noreset -screen 0 1600x1000x24 -ardelay 60000" bash "$0" "$program" --inside > "$out" 2>&1
  status=$?
  if grep -a '^READ ' "$out" | grep -qF 'WINDOW text "Il pleuvait sur Brest."' && [ "$status" -eq 0 ]; then
    echo "web window typing: the text typed before closing is there"
    exit 0
  fi
  echo "--- output (exit status $status)"; cat "$out"
  exit 1
fi

log="$(mktemp)"
"$program" ombrail://open/type > "$log" 2>&1 &
pid=$!
for _ in $(seq 1200); do
  grep -qF 'WINDOW ready true' "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
window="$(xdotool search --sync --onlyvisible --name '^Ombrail$' | head -1)"
xdotool windowfocus --sync "$window"
xdotool type --delay 15 'Il pleuvait sur Brest.'
# At once: the window's close waits only for the workspace's pending writes.
python3 "$here/close_window.py" "$window"
# The close guard gives the page at most 2 s: a window still open later did not close.
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null && echo "the window did not close"
wait "$pid"
first=$?
sed 's/^/TYPE /' "$log"
"$program" ombrail://open/read 2>&1 | sed 's/^/READ /'
second=${PIPESTATUS[0]}
rm -f "$log"
[ "$first" -eq 0 ] && [ "$second" -eq 0 ]
