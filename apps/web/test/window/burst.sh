#!/usr/bin/env bash
# A typing burst at 50 characters a second on the editor page, in focus
# mode and in a bare editable element in the real window (burst.mjs): every key
# arrives; prints how far behind the screen was (figures, not checks).
#   burst.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey burst.mjs
grep -a '^FIGURE ' "$out"
grep -aq '^\(PASS\|FAIL\) bare: no key lost' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
