#!/usr/bin/env bash
# A typing burst at 50 characters a second on the editor page and in focus
# mode in the real window (burst.mjs): every key arrives; prints how far the
# screen was behind once the burst ended.
#   burst.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
run_journey 300 burst.mjs
grep -a '^FIGURE ' "$out"
grep -aq '^\(PASS\|FAIL\) focus: no key lost' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
