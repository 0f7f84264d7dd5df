#!/usr/bin/env bash
# The start-up in the real window against the local account server, four
# starts in one keyring session and one data folder:
#   1. empty keyring, the server says nobody: sign-in, /me asked without a
#      token and in the system's language (LANGUAGE=fr);
#   2. a token in the keyring: the library, /me asked with the bearer;
#   3. the server down: the library again, opened offline;
#   4. signed out, started by a link to a project: sign-in, with the way back;
#   5. signed out with only LANG=fr_FR.UTF-8, a locale the C library may not
#      have: /me asked in French all the same.
#   sessions.sh <window test program> <account origin>
set -uo pipefail
program="$1"
origin="$2"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"

if [[ ! "$origin" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
  echo "built against $origin, not a local account server: nothing to run"
  exit 0
fi
port="${BASH_REMATCH[1]}"

if [ "${3:-}" != "--inside" ]; then
  out="$(mktemp)"
  trap 'rm -f "$out"' EXIT
  timeout 540 bash "$root/apps/desktop/tests/run_with_keyring.sh" \
    xvfb-run -a -s "-noreset -screen 0 1600x1000x24" bash "$0" "$program" "$origin" --inside > "$out" 2>&1
  status=$?
  failures=0
  expect() {  # expect <run> <fixed text>: a line of that run ending with the text
    if ! grep -a "^$1 " "$out" | grep -aF -- "$2" > /dev/null; then
      echo "missing: $1 ... $2"
      failures=$((failures + 1))
    fi
  }
  expect RUN1 'WINDOW landed "login"'
  expect RUN1 'WINDOW offline false'
  expect RUN1 'REQUEST GET /api/v1/me auth=none lang=fr'
  expect RUN2 'WINDOW landed "home"'
  expect RUN2 'REQUEST GET /api/v1/me auth=bearer'
  expect RUN3 'WINDOW landed "home"'
  expect RUN3 'WINDOW offline true'
  expect RUN4 'WINDOW landed ["login","/login?redirect=%2Fp%2Fp1"]'
  expect RUN5 'REQUEST GET /api/v1/me auth=none lang=fr'
  if grep -a '^RUN1 ' "$out" | grep -a 'auth=bearer' > /dev/null; then echo "a token was sent without one"; failures=$((failures + 1)); fi
  if grep -q 'WINDOW failed' "$out"; then failures=$((failures + 1)); fi
  [ "$status" -eq 0 ] || { echo "exit status $status"; failures=$((failures + 1)); }
  if [ "$failures" -gt 0 ]; then
    echo "--- output"; cat "$out"
    exit 1
  fi
  echo "web window sessions: all checks passed"
  exit 0
fi

source "$root/scripts/node-path.sh"
state="$(mktemp -d)"
server_log="$(mktemp)"
server=""
start_server() {
  : > "$server_log"
  node "$root/scripts/account-server.mjs" --folder "$state" --port "$port" --log > "$server_log" 2>&1 &
  server=$!
  for _ in $(seq 600); do
    grep -q '^listening ' "$server_log" && return 0
    sleep 0.1
  done
  echo "the account server did not start"; cat "$server_log"; return 1
}
stop_server() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; server=""; }
trap 'stop_server; rm -rf "$state" "$server_log"' EXIT

run() {  # run <label> <link> [environment...]
  local label="$1" link="$2"
  shift 2
  env "$@" "$program" "$link" 2>&1 | sed "s/^/$label /"
  sed "s/^/$label /" "$server_log"
  : > "$server_log"
}

start_server || exit 1
run RUN1 ombrail://open/route LANGUAGE=fr
token="$(curl -s -X POST -H 'Content-Type: application/json' -H 'Accept: application/json' \
  "$origin/api/v1/auth/register" \
  -d '{"name":"Ada","email":"ada@example.test","password":"correct horse battery","locale":"fr","marketing_opt_in":false,"device":{"platform":"linux","name":"Test","app_version":"0"}}' \
  | python3 -c 'import json, sys; print(json.load(sys.stdin)["data"]["token"])')"
printf %s "$token" | secret-tool store --label=ombrail service app.ombrail.desktop account api-token
run RUN2 ombrail://open/route
stop_server
run RUN3 ombrail://open/route
secret-tool clear service app.ombrail.desktop account api-token
start_server || exit 1
run RUN4 ombrail://open/p1
run RUN5 ombrail://open/route LANGUAGE= LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8
