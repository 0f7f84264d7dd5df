#!/usr/bin/env bash
# Builds the web application's desktop build (apps/web/dist-desktop), which
# the native program embeds, the page of the window test, and the web build
# (apps/web/dist) the local account server serves to readers of read links;
# then configures and builds the native program into build/desktop.
# OMBRAIL_ACCOUNT_ORIGIN names the account server, one value for the page's
# server base, the window's policy and the updater: the local account server
# of `make run` by default; any other origin must be https.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
export OMBRAIL_ACCOUNT_ORIGIN="${OMBRAIL_ACCOUNT_ORIGIN:-http://127.0.0.1:8787}"
export VITE_API_BASE_URL="$OMBRAIL_ACCOUNT_ORIGIN"
npm run build:desktop --silent -w @ombrail/web -- --logLevel warn
npm run build:window-test --silent -w @ombrail/web -- --logLevel warn
npm run build --silent -w @ombrail/web -- --logLevel warn
cmake -S apps/desktop -B build/desktop -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DOMBRAIL_ACCOUNT_ORIGIN="$OMBRAIL_ACCOUNT_ORIGIN" > /dev/null
cmake --build build/desktop
