#!/usr/bin/env bash
# The real window under a virtual display with the facilities page: the menu
# bar it builds, keys typed with xdotool, a menu item chosen with the mouse,
# the page's alert and confirm answered by the test hook, and link clicks
# against a fake opener.
#   run_facilities_test.sh <program built with tests/facilities/page>
set -euo pipefail
program="$1"
if [ "${2:-}" != "--inside" ]; then
  exec timeout 540 xvfb-run -a -s "-noreset -screen 0 1600x1000x24" bash "$0" "$program" --inside
fi

home="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
log="$home/out"

fail() { echo "FAIL: $*" >&2; echo "--- program output:" >&2; cat "$log" >&2; exit 1; }
lines() { sed -n 's/^.*FACILITIES //p' "$log"; }
wait_for() {  # wait_for <fixed line of the page or the program>
  for _ in $(seq 600); do
    grep -qF -- "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    sleep 0.1
  done
  fail "never saw: $1"
}
expect() { grep -qF -- "$1" "$log" || fail "missing: $1"; }
refuse() { if grep -qF -- "$1" "$log"; then fail "unexpected: $1"; fi; }

OMBRAIL_TEST_DIALOG_ANSWERS="yes,yes,no" "$program" > "$log" 2>&1 &
pid=$!
wait_for 'FACILITIES ready true'

expect 'FACILITIES set_menu {"ok":null}'
expect 'FACILITIES menu_self {"error":"invalid menu: a menu cannot hold itself"}'
expect 'FACILITIES menu_bad_key {"error":"invalid menu: unknown key in accelerator Ctrl+Nope"}'
expect 'FACILITIES closed_twice {"error":"invalid resource id'
expect 'FACILITIES message_refused {"error":"Command plugin:dialog|message not allowed by ACL"}'
expect 'DIALOG alert Bonjour -> yes'
expect 'FACILITIES alert true'
expect 'DIALOG confirm Supprimer la scène ? -> yes'
expect 'DIALOG confirm Vraiment ? -> no'
expect 'FACILITIES confirm [true,false]'

wait_for 'FACILITIES links_done true'
opened="$(sed -n 's/^OPENER //p' "$log" | sort)"
expected="$(printf '%s\n' https://example.org/blank https://example.org/ctrl https://example.org/shift mailto:autrice@example.org | sort)"
[ "$opened" = "$expected" ] || fail "opened: $opened"
refuse 'FACILITIES leaked'

# Keys: the page sees every key first; Ctrl+K and Ctrl+Z stay the page's,
# while a key it leaves alone reaches the menu's accelerator.
window="$(xdotool search --sync --name '^Ombrail$' | head -1)"
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 300 300 click 1
xdotool type --delay 20 "abc"
wait_for 'FACILITIES key "c"'
xdotool key ctrl+k ctrl+z ctrl+shift+n
wait_for 'FACILITIES key "ctrl+shift+n"'
wait_for 'FACILITIES menu {"id":"new-project"}'
expect 'FACILITIES key "ctrl+k"'
expect 'FACILITIES key "ctrl+z"'
refuse 'FACILITIES menu {"id":"command-palette"}'

# A mouse click opens the bar's first menu; the keys move to the third and
# choose its first item.
xdotool mousemove --window "$window" 5 5 click 1
xdotool key Right Right Down Return
wait_for 'FACILITIES menu {"id":"command-palette"}'

# The edit menu's items act on the focused field: choosing Select All, then
# typing, replaces what was typed before ("abc": the page kept Ctrl+Z).
xdotool mousemove --window "$window" 5 5 click 1
xdotool key Right Down Down Down Down Down Down Return
xdotool type "x"
wait_for 'FACILITIES field "x"'

# The Quit item's accelerator closes the window like its close button.
xdotool key ctrl+q
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the program ended with $status"
echo "facilities: ok"
