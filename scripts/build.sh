#!/usr/bin/env bash
# Builds the web application's desktop build (apps/web/dist-desktop), which
# the native program embeds, and the page of the window test; then configures
# and builds the native program into build/desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
npm run build:desktop --silent -w @ombrail/web -- --logLevel warn
npm run build:window-test --silent -w @ombrail/web -- --logLevel warn
cmake -S apps/desktop -B build/desktop -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" > /dev/null
cmake --build build/desktop
