#!/usr/bin/env bash
# The frame of the library and the editor page in the real window at two
# sizes (layout.mjs), in a keyring session of its own and under a virtual
# display; its screenshots stay in build/artifacts/window.
#   layout.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey 420 layout.mjs
grep -aq '^\(PASS\|FAIL\) the cover opens the project' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
