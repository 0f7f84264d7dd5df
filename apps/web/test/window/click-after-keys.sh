#!/usr/bin/env bash
# Keys typed right before a click land in their text (click-after-keys.mjs),
# in a keyring session of its own and under a virtual display, against the
# local account server.
#   click-after-keys.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
# A key the typing tool holds down while the machine is busy must not repeat.
xvfb_options="-ardelay 60000"
run_journey click-after-keys.mjs
end_journey
