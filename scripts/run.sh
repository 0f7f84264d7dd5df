#!/usr/bin/env bash
# Starts the program once it is built (see scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/desktop/ombrail ]; then
  exec build/desktop/ombrail "$@"
fi
echo "Built: build/desktop (the window comes with the desktop shell)."
