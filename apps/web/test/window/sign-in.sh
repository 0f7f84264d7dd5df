#!/usr/bin/env bash
# Signing in inside the real window (sign-in.mjs), in a keyring session of
# its own and under a virtual display; then no token it was issued may
# appear in anything the run printed.
#   sign-in.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
tokens="$(mktemp)"
trap 'rm -f "$out" "$tokens"' EXIT
OMBRAIL_TOKENS_FILE="$tokens" run_journey sign-in.mjs
if [ ! -s "$tokens" ]; then
  echo "FAIL the run did not finish"; status=1
elif grep -aqFf "$tokens" "$out"; then
  echo "FAIL a token appears in the output"; status=1
else
  echo "PASS no token appears in the output"
fi
end_journey
