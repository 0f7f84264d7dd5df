#!/usr/bin/env bash
# Runs the program's real window under a virtual display with the smoke page,
# after staging a restore, and compares what the page and the program report.
set -uo pipefail
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
# A runtime folder of its own: otherwise a running Ombrail would take this
# launch over as a later instance.
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
db="$XDG_DATA_HOME/app.ombrail.desktop/db"
mkdir -p "$db"
sqlite3 "$db/smoke.sqlite" "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('avant');"
sqlite3 "$db/smoke.sqlite.restore-pending" "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('restaurée');"
echo stale > "$db/smoke.sqlite-wal"
echo partial > "$db/other.sqlite.restore-pending.tmp"
mkdir -p "$work/backups" "$XDG_CONFIG_HOME/app.ombrail.desktop"
printf '{"folder":"%s","everyHours":24,"keep":10}' "$work/backups" > "$XDG_CONFIG_HOME/app.ombrail.desktop/backup.json"

# The page's console lines and the program's error lines come out mixed.
timeout 540 xvfb-run -a "$program" > "$work/log" 2>&1
status=$?
failures=0
expect() {  # expect <file> <fixed text>
  if ! grep -qF -- "$2" "$1"; then
    echo "missing in $(basename "$1"): $2"
    failures=$((failures + 1))
  fi
}
refuse() {  # refuse <file> <fixed text>
  if grep -qF -- "$2" "$1"; then
    echo "unexpected in $(basename "$1"): $2"
    failures=$((failures + 1))
  fi
}

[ "$status" -eq 0 ] || { echo "exit status $status"; failures=$((failures + 1)); }
out="$work/log"
expect "$out" 'SMOKE secure true'
expect "$out" 'SMOKE app_info {"ok":{"os":"linux","version":"0.6.0"}}'
expect "$out" 'SMOKE refused {"error":"Command plugin:process|exit not allowed by ACL"}'
expect "$out" 'SMOKE unknown {"error":"Command db_select_all not allowed by ACL"}'
expect "$out" 'SMOKE concurrent 200'
expect "$out" 'SMOKE inline_script "blocked"'
expect "$out" 'SMOKE still_here "ombrail-app://localhost/index.html"'
expect "$out" 'SMOKE done true'
expect "$out" 'SMOKE backup_run true'
expect "$out" 'SMOKE restarted {"ok":[{"c":2}]}'
expect "$out" 'navigation refusée : https://example.invalid/callback'
refuse "$out" 'SECRET-'
refuse "$out" 'reportée'
expect "$out" 'SMOKE missing_arg {"error":"invalid args `sql` for command `db_select`: command db_select missing required key sql"}'
expect "$out" 'SMOKE restored {"ok":[{"v":"restaurée"}]}'
expect "$out" 'SMOKE db_batch {"ok":[0,2]}'
expect "$out" 'SMOKE db_select {"ok":[{"i":1,"s":"un"},{"i":2,"s":"deux"}]}'
# The staged restore is in place once the program has started.
[ "$(sqlite3 "$db/smoke.sqlite" 'SELECT v FROM t')" = "restaurée" ] || { echo "restore not applied"; failures=$((failures + 1)); }
for gone in smoke.sqlite.restore-pending smoke.sqlite-wal other.sqlite.restore-pending.tmp; do
  [ ! -e "$db/$gone" ] || { echo "left behind: $gone"; failures=$((failures + 1)); }
done

# The window's size was kept for the next start.
expect "$XDG_CONFIG_HOME/app.ombrail.desktop/.window-state.json" '"width": 1280'

if [ "$failures" -gt 0 ]; then
  echo "--- output"; cat "$out"
  exit 1
fi
echo "smoke: all checks passed"
