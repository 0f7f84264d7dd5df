#!/usr/bin/env bash
# An invitation link given to a later launch reaches the running window
# (invite.mjs), in a keyring session of its own and under a virtual display.
#   invite.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey invite.mjs
grep -aq '^PASS the token leaves the address' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
