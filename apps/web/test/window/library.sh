#!/usr/bin/env bash
# A newcomer's first book inside the real window (library.mjs), in a keyring
# session of its own and under a virtual display.
#   library.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey library.mjs
grep -aq '^PASS the research folders' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
