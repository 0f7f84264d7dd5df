#!/usr/bin/env bash
# The install step, run into a throw-away home: the entry is valid, it is the
# default handler of ombrail links, and the desktop's launcher hands a link
# to the program as one argument, also from a path with awkward characters.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY

folder="$home/my \$apps \"x\" \\ \`y\`"
mkdir -p "$folder"
program="$folder/ombrail"
printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" > "$HOME/received"\n' > "$program"
chmod +x "$program"

fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$root/scripts/install-desktop-entry.sh" "$program" > /dev/null
entry="$XDG_DATA_HOME/applications/app.ombrail.desktop.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'MimeType=x-scheme-handler/ombrail;' "$entry" || fail "no scheme in MimeType"
grep -q '^Exec=.* %u$' "$entry" || fail "Exec does not end with %u"

handler="$(xdg-mime query default x-scheme-handler/ombrail)"
[ "$handler" = "app.ombrail.desktop.desktop" ] || fail "default handler is '$handler'"

link='ombrail://auth?token=a b&x=%41'
gio launch "$entry" "$link" 2>&1
for _ in $(seq 300); do [ -s "$home/received" ] && break; sleep 0.1; done
expected="$(printf '%s\n' 1 "$link")"
[ "$(cat "$home/received")" = "$expected" ] || fail "the program received: $(cat "$home/received")"

# Installing again replaces the entry instead of adding one.
bash "$root/scripts/install-desktop-entry.sh" "$program" > /dev/null
[ "$(ls "$XDG_DATA_HOME/applications" | grep -c '\.desktop$')" = 1 ] || fail "a second entry appeared"

# A path a desktop entry cannot carry is refused and nothing is written.
if bash "$root/scripts/install-desktop-entry.sh" "$home/no such program" 2> /dev/null; then fail "missing program accepted"; fi
echo "desktop entry: ok"
