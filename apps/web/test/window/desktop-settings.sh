#!/usr/bin/env bash
# The desktop settings inside the real window (desktop-settings.mjs), in a
# keyring session of its own and under a virtual display, beside a loopback
# https server that offers an update: a throw-away certificate for 127.0.0.1,
# a throw-away minisign key, a package signed with it and its manifest.
#   desktop-settings.sh <window test program> <account origin>
source "$(dirname "$0")/journey.sh"
work="$(mktemp -d)"
server=""
finish() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work" "$out"
}
trap finish EXIT
www="$work/www"
mkdir -p "$www/desktop"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/tls.key" -out "$work/tls.crt" 2>/dev/null
minisign -G -W -p "$work/update.pub" -s "$work/update.key" > /dev/null
head -c 3000000 /dev/urandom > "$www/desktop/ombrail.deb"
minisign -S -s "$work/update.key" -m "$www/desktop/ombrail.deb" -x "$work/ombrail.deb.minisig" -t "ombrail-desktop 99.0.0" > /dev/null
# Paced, so the page has time to draw the download's progress between pieces.
python3 "$root/apps/desktop/tests/updater/https_server.py" "$www" "$work/tls.crt" "$work/tls.key" 0.05 > "$work/port" 2> "$work/server.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "FAIL the update server did not start"; cat "$work/server.log"; exit 1; }
update_origin="https://127.0.0.1:$(cat "$work/port")"
printf '{"version":"99.0.0","notes":"Notes de la version","pub_date":"2026-05-01T10:00:00Z","platforms":{"linux-x86_64":{"url":"%s/desktop/ombrail.deb","signature":"%s"}}}' \
  "$update_origin" "$(base64 -w0 "$work/ombrail.deb.minisig")" > "$www/desktop/latest.json"

export OMBRAIL_JOURNEY_UPDATE_ENDPOINT="$update_origin/desktop/latest.json"
export OMBRAIL_JOURNEY_UPDATE_CA="$work/tls.crt"
export OMBRAIL_JOURNEY_UPDATE_KEY="$(base64 -w0 "$work/update.pub")"
export OMBRAIL_JOURNEY_UPDATE_PACKAGE="$www/desktop/ombrail.deb"
export OMBRAIL_JOURNEY_INSTALLER="$root/apps/desktop/tests/updater/fake_installer.sh"
run_journey desktop-settings.mjs
grep -aq '^PASS the installed update starts again' "$out" || { echo "FAIL the run did not finish"; status=1; }
end_journey
