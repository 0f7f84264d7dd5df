#!/usr/bin/env bash
# A damaged account database at start inside the real window
# (damaged-database.mjs), in a keyring session of its own and under a virtual
# display.
#   damaged-database.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey damaged-database.mjs
grep -aq '^PASS the damaged file is still there after the new start' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
