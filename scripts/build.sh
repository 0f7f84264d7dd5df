#!/usr/bin/env bash
# Configures and builds the native program into build/desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S apps/desktop -B build/desktop -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" > /dev/null
cmake --build build/desktop
