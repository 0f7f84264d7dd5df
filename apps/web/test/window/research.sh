#!/usr/bin/env bash
# The research page in the real window (research.mjs): PDFs drawn and
# selected, a captured page in its frame, the frame check at two sizes, in a
# keyring session of its own and under a virtual display.
#   research.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey research.mjs
grep -aq '^\(PASS\|FAIL\) research-list 1440' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
