#!/usr/bin/env bash
# Runs the web application's desktop build inside the real window, under a
# virtual display and with a keyring of its own, and compares what the page
# reports with what it should; then reads the account database it wrote.
#   run.sh <window test program>
set -uo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
keyring="$here/../../../desktop/tests/run_with_keyring.sh"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

# Inside the keyring's session (its own HOME and XDG folders): the window,
# then the database file as SQLite itself reads it.
timeout 180 bash "$keyring" bash -c '
  xvfb-run -a "$1" ombrail://open/check
  echo "exit $?"
  db="$XDG_DATA_HOME/app.ombrail.desktop/db/ombrail-window.sqlite"
  echo "FILE $(sqlite3 "$db" "PRAGMA user_version; SELECT key, value FROM settings")"
' window-test "$program" > "$out" 2>&1

failures=0
expect() {  # expect <fixed text>
  if ! grep -qF -- "$1" "$out"; then
    echo "missing: $1"
    failures=$((failures + 1))
  fi
}
expect 'WINDOW platform ["desktop","linux","0.6.0"]'
expect 'WINDOW rendered "desktop"'
expect 'WINDOW setting {"texte":"écrit","n":3}'
expect 'WINDOW asset [0,255,7]'
expect 'WINDOW user_version true'
expect 'WINDOW sql_error ["IpcError","sql_error"]'
expect 'WINDOW refused {"error":["IpcError","ipc_error","Command plugin:process|exit not allowed by ACL"]}'
expect 'WINDOW secret "clé secrète é"'
expect 'WINDOW secret_deleted null'
expect 'WINDOW done true'
expect 'exit 0'
expect 'window.check|{"texte":"écrit","n":3}'
if grep -q 'WINDOW failed' "$out"; then failures=$((failures + 1)); fi

if [ "$failures" -gt 0 ]; then
  echo "--- output"; cat "$out"
  exit 1
fi
echo "web window: all checks passed"
