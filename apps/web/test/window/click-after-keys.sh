#!/usr/bin/env bash
# Keys typed right before a click land in their text (click-after-keys.mjs),
# in a keyring session of its own and under a virtual display, against the
# local account server.
#   click-after-keys.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey click-after-keys.mjs
end_journey
