#!/usr/bin/env bash
# The account, security, writing and sync settings inside the real window (settings.mjs), in
# a keyring session of its own and under a virtual display.
#   settings.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey settings.mjs
grep -aq '^PASS the document follows in English' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
