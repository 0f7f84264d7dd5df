#!/usr/bin/env bash
# Starts the program once it is built (see scripts/build.sh). A build against
# the local account server (the default) gets that server first, on loopback,
# keeping its accounts and projects under the program's data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
origin="$(grep -oP 'OMBRAIL_ACCOUNT_ORIGIN:STRING=\K.*' build/desktop/CMakeCache.txt)"
if [[ "$origin" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
  state="${XDG_DATA_HOME:-$HOME/.local/share}/app.ombrail.desktop/account-server"
  log="$(mktemp)"
  # It also serves the web build under /app, where the read links it hands out open.
  node scripts/account-server.mjs --folder "$state" --port "${BASH_REMATCH[1]}" --public-origin "$origin" --read-path /app/read/ \
    --pages apps/web/dist > "$log" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null; rm -f "$log"' EXIT
  for _ in $(seq 100); do
    grep -q '^listening ' "$log" && break
    kill -0 "$server" 2>/dev/null || { cat "$log"; exit 1; }
    sleep 0.1
  done
  build/desktop/ombrail "$@"
else
  exec build/desktop/ombrail "$@"
fi
