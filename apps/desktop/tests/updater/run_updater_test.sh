#!/usr/bin/env bash
# Runs the updater's tests against a loopback https server: a throw-away
# certificate for 127.0.0.1, two throw-away minisign keys, a package signed
# in both of minisign's forms and by the other key. Nothing is kept.
#   run_updater_test.sh <ombrail_updater_tests>
set -euo pipefail
tests="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
www="$work/www"
mkdir -p "$www" "$work/run"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/tls.key" -out "$work/tls.crt" 2>/dev/null
minisign -G -W -p "$work/a.pub" -s "$work/a.key" > /dev/null
minisign -G -W -p "$work/b.pub" -s "$work/b.key" > /dev/null
head -c 300000 /dev/urandom > "$www/pkg.deb"
minisign -S -s "$work/a.key" -m "$www/pkg.deb" -x "$www/pkg.deb.minisig" -t "ombrail-desktop 0.7.0" > /dev/null
minisign -S -l -s "$work/a.key" -m "$www/pkg.deb" -x "$www/pkg.deb.legacy.minisig" -t "ombrail-desktop 0.7.0" > /dev/null
minisign -S -s "$work/b.key" -m "$www/pkg.deb" -x "$www/pkg.deb.other.minisig" -t "ombrail-desktop 0.7.0" > /dev/null
# The built-in key's form: the base64 of the whole public-key file.
base64 -w0 "$work/a.pub" > "$work/key.b64"
[ "$(wc -c < "$work/key.b64")" = 152 ] || { echo "unexpected public key length"; exit 1; }

python3 "$here/https_server.py" "$www" "$work/tls.crt" "$work/tls.key" > "$work/port" 2> "$work/server.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the test server did not start"; cat "$work/server.log"; exit 1; }

OMBRAIL_UPDATE_ORIGIN="https://127.0.0.1:$(cat "$work/port")" OMBRAIL_UPDATE_ROOT="$www" \
  OMBRAIL_UPDATE_CA="$work/tls.crt" OMBRAIL_UPDATE_KEY="$work/key.b64" OMBRAIL_UPDATE_WORK="$work/run" \
  OMBRAIL_FAKE_INSTALLER="$here/fake_installer.sh" "$tests"
