#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test
# Ombrail. Safe to run again: apt and npm skip what is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libsqlite3-dev sqlite3 libbrotli-dev brotli nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libsodium-dev libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool imagemagick dbus dbus-x11 gnome-keyring libsecret-tools
  minisign openssl
  libopenjp2-tools img2pdf
  xdg-utils desktop-file-utils libglib2.0-bin x11-utils
  citation-style-language-styles citation-style-language-locales
  chromium
  nodejs npm
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from outside Debian on some machines: keep what works.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
filtered=()
for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done
if [ ${#filtered[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${filtered[@]}"
fi

# Debian 12's Node is older than the project needs: a pinned one of its own.
if ! ombrail_node_recent; then
  ombrail_install_node
  ombrail_node_recent || { echo "setup: Node $OMBRAIL_NODE_MINIMUM (or later on its line) is needed, found $(node --version)" >&2; exit 1; }
fi

# The account server's SQLite binding (better-sqlite3) comes with its
# compiled module for this platform inside its npm package; its implicit
# node-gyp step (approved in package.json's allowScripts) only checks that,
# against the headers of the Node that runs it, so nothing is fetched from
# outside the npm registry.
OMBRAIL_NODE_PREFIX="$(dirname "$(dirname "$(command -v node)")")"
if [ -f "$OMBRAIL_NODE_PREFIX/include/node/node.h" ]; then
  export npm_config_nodedir="$OMBRAIL_NODE_PREFIX"
fi

if [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
fi

# The bibliography's citation styles and locales, copied from the CSL packages.
npm run csl --silent -w @ombrail/core
