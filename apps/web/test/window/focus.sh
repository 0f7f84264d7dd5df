#!/usr/bin/env bash
# Focus mode inside the real window (focus.mjs), in a keyring session of its
# own and under a virtual display, against the local account server.
#   focus.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey focus.mjs
end_journey
