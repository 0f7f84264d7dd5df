#!/usr/bin/env bash
# The editor page inside the real window (editor.mjs), in a keyring session
# of its own and under a virtual display.
#   editor.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey editor.mjs
end_journey
