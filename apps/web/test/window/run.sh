#!/usr/bin/env bash
# Runs the web application's desktop build inside the real window, under a
# virtual display and with a keyring of its own, and compares what the page
# reports with what it should; then reads the account database it wrote.
#   run.sh <window test program>
set -uo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${2:-}" != "--inside" ]; then
  # A keyring session of its own (its own HOME and XDG folders), a display.
  out="$(mktemp)"
  trap 'rm -f "$out"' EXIT
  timeout 540 bash "$here/../../../desktop/tests/run_with_keyring.sh" \
    xvfb-run -a -s "-noreset -screen 0 1600x1000x24" bash "$0" "$program" --inside > "$out" 2>&1
  status=$?
  failures=0
  expect() {  # expect <fixed text>
    if ! grep -qF -- "$1" "$out"; then
      echo "missing: $1"
      failures=$((failures + 1))
    fi
  }
  expect 'WINDOW platform ["desktop","linux","0.6.0"]'
  expect 'WINDOW rendered ["home","Pas de connexion"]'
  expect 'WINDOW setting {"texte":"écrit","n":3}'
  expect 'WINDOW asset [0,255,7]'
  expect 'WINDOW asset_url [[0,255,7],true]'
  expect 'WINDOW large_values [["big-exact",65536,true],["big-view",131077,true],["small",65535,true]]'
  expect 'WINDOW user_version true'
  expect 'WINDOW sql_error ["IpcError","sql_error"]'
  expect 'WINDOW refused {"error":["IpcError","ipc_error","Command plugin:process|exit not allowed by ACL"]}'
  expect 'WINDOW secret "clé secrète é"'
  expect 'WINDOW secret_deleted null'
  expect 'WINDOW update_check ["IpcError","update_unreachable"]'
  expect 'WINDOW update_install ["IpcError","update_unreachable"]'
  expect 'WINDOW menu_installed true'
  expect 'WINDOW menu_command "new-project"'
  expect 'WINDOW done true'
  expect 'FILE 4'
  expect 'window.check|{"texte":"écrit","n":3}'
  expect 'LARGE big-exact|65536|01203F|234261 big-view|131077|DBFA19|193857 small|65535|032241|062544'
  if grep -q 'WINDOW failed' "$out"; then failures=$((failures + 1)); fi
  [ "$status" -eq 0 ] || { echo "exit status $status"; failures=$((failures + 1)); }
  if [ "$failures" -gt 0 ]; then
    echo "--- output"; cat "$out"
    exit 1
  fi
  echo "web window: all checks passed"
  exit 0
fi

# Inside the session and the display: the window, a key for the menu, then
# the database file as SQLite itself reads it.
log="$(mktemp)"
"$program" ombrail://open/check > "$log" 2>&1 &
pid=$!
wait_for() {
  for _ in $(seq 1200); do
    grep -qF -- "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
if wait_for 'WINDOW menu_installed true'; then
  window="$(xdotool search --sync --name '^Ombrail$' | head -1)"
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+shift+n
fi
wait "$pid"
status=$?
cat "$log"
rm -f "$log"
db="$XDG_DATA_HOME/app.ombrail.desktop/db/ombrail-window.sqlite"
echo "FILE $(sqlite3 "$db" "PRAGMA user_version; SELECT key, value FROM settings")"
# The large values as SQLite itself stored them: their lengths and both ends.
echo "LARGE $(sqlite3 "$db" "SELECT id, length(data), hex(substr(data, 1, 3)), hex(substr(data, -3)) FROM asset_data WHERE id IN ('big-exact', 'big-view', 'small') ORDER BY id" | tr '\n' ' ' | sed 's/ $//')"
exit "$status"
