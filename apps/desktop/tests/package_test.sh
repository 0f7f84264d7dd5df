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
desktop-file-validate "$work/root/usr/share/applications/app.ombrail.desktop.desktop" || fail "desktop entry"
echo "package: ok"
