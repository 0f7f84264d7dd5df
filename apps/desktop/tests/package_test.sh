#!/usr/bin/env bash
# `make package` in a throw-away folder: a Debian package of the program at
# the program's version, holding the program and a valid desktop entry.
#   package_test.sh <build folder>
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }
deb="$(ls "$work"/*.deb)"
fail() { echo "FAIL: $*"; exit 1; }
[ "$(dpkg-deb --field "$deb" Package)" = ombrail-desktop ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = 0.6.0 ] || fail "version"
[ "$(dpkg-deb --field "$deb" Architecture)" = amd64 ] || fail "architecture"
dpkg-deb --field "$deb" Depends | grep -q libwebkit2gtk-4.1 || fail "dependencies"
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/ombrail" ] || fail "no program"
# The page's channel module, where the installed program looks for it.
[ -s "$work/root/usr/lib/ombrail/web-process/libombrail_page_channel.so" ] || fail "no page channel module"
entry="$work/root/usr/share/applications/app.ombrail.desktop.desktop"
desktop-file-validate "$entry" || fail "desktop entry"
# The icon the entry names is in the package, drawn and at the usual sizes.
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -n "$icon" ] || fail "the desktop entry names no icon"
[ -s "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256 512; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ "$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print(*struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "")' "$png" 2>/dev/null)" = "$size $size" ] \
    || fail "no ${size}px icon"
done
echo "package: ok"
