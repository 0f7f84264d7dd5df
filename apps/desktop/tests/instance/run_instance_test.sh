#!/usr/bin/env bash
# The real program under a virtual display, in a throw-away home: a later
# launch hands its links over and ends with 0 (it has no display, so it could
# not have opened a window); the page receives them in order; after a restore
# the program starts again, without its old arguments, and is the first
# instance again.
#   run_instance_test.sh <program built with tests/instance/page>
set -euo pipefail
program="$1"
home="$(mktemp -d)"
first=""
cleanup() {
  if [ -n "$first" ] && kill -0 "$first" 2>/dev/null; then kill -- "-$first" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
log="$home/out"

# A database and a backup of it for the page to restore.
backups="$home/backups"
db="$XDG_DATA_HOME/app.ombrail.desktop/db"
mkdir -p "$backups" "$db" "$XDG_CONFIG_HOME/app.ombrail.desktop"
printf '{"folder": "%s", "everyHours": 24, "keep": 10}' "$backups" > "$XDG_CONFIG_HOME/app.ombrail.desktop/backup.json"
tables="docs updates outbox cursors sync_bases actions conflicts projects writing_days settings assets asset_data search_indexes"
schema="PRAGMA user_version = 1;"
for t in $tables; do schema+="CREATE TABLE $t (x);"; done
sqlite3 "$db/livre.sqlite" "$schema INSERT INTO settings VALUES ('avant');"
sqlite3 "$backups/livre-20260101-120000.sqlite" "$schema INSERT INTO settings VALUES ('restaurée');"

fail() { echo "FAIL: $*" >&2; echo "--- program output:" >&2; cat "$log" >&2; exit 1; }
# Waits until the page has written `count` lines equal to `line`.
wait_for() {
  local line="$1" count="${2:-1}"
  for _ in $(seq 600); do
    [ "$(grep -cxF "$line" <(sed -n 's/^.*CONSOLE LOG //p' "$log"))" -ge "$count" ] && return 0
    kill -0 "$first" 2>/dev/null || fail "the program ended while waiting for: $line"
    sleep 0.1
  done
  fail "never saw: $line"
}
later_launch() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$program" "$@" || status=$?
  [ "$status" = 0 ] || fail "a later launch with $* ended with $status"
}
page_lines() { sed -n 's/^.*CONSOLE LOG INSTANCE //p' "$log"; }

setsid xvfb-run -a -s "-noreset" "$program" "ombrail://test/start?token=1" > "$log" 2>&1 &
first=$!
wait_for "INSTANCE ready"
page_lines | grep -qxF 'start ["ombrail://test/start?token=1"]' || fail "get_current did not answer the start link"

later_launch --minimized "ombrail://a/1?X=%41" "https://example.org" "OMBRAIL://b/2"
wait_for 'INSTANCE deep-link "OMBRAIL://b/2"'
expected='deep-link "ombrail://a/1?X=%41"
deep-link "OMBRAIL://b/2"'
[ "$(page_lines | grep '^deep-link')" = "$expected" ] || fail "links out of order or altered"

# A launch with no link only brings the window forward.
later_launch
later_launch "ombrail://test/restore"
wait_for "INSTANCE ready" 2
[ "$(page_lines | grep -c '^start null$')" = 1 ] || fail "the restarted program saw its old arguments"
[ "$(sqlite3 "$db/livre.sqlite" 'SELECT x FROM settings')" = "restaurée" ] || fail "the backup was not put in place"

later_launch "ombrail://c/3"
wait_for 'INSTANCE deep-link "ombrail://c/3"'
later_launch "ombrail://test/quit"
status=0
wait "$first" || status=$?
first=""
[ "$status" = 0 ] || fail "the program ended with $status"
[ "$(page_lines | grep -c '^deep-link')" = 5 ] || fail "unexpected deep-link events"
echo "single instance: ok"
