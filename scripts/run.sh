#!/usr/bin/env bash
# Starts the program once it is built (see scripts/build.sh): its window opens.
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/desktop/ombrail "$@"
