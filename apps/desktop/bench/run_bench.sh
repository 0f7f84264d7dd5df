#!/usr/bin/env bash
# Prints the desktop shell's figures under a virtual display.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../../build/desktop}"
exec xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$here/measure.py" "$build/ombrail_bench" "$build/ombrail_bare_window"
