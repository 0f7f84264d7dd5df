#!/usr/bin/env bash
# Registers the program with the desktop for the current user: a desktop
# entry that opens links of the ombrail scheme, made the default handler of
# that scheme with xdg-mime, and the icon it names.
#   scripts/install-desktop-entry.sh [path of the program]
# The entry goes to $XDG_DATA_HOME/applications (default ~/.local/share), the
# choice of handler to $XDG_CONFIG_HOME/mimeapps.list (default ~/.config).
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-$PWD/build/desktop/ombrail}"
case "$program" in
  /*) ;;
  *) program="$PWD/$program" ;;
esac
if [ ! -x "$program" ] || [ -d "$program" ]; then
  echo "install-desktop-entry: no program at $program (build it first: bash scripts/build.sh)" >&2
  exit 1
fi
# Desktop files cannot carry a line break, and a "%" in the path is read
# differently by the desktop's own launchers: such a path is refused.
case "$program" in
  *$'\n'*|*$'\r'*|*$'\t'*|*%*) echo "install-desktop-entry: the program's path holds a character a desktop entry cannot carry" >&2; exit 1 ;;
esac

# Exec quoting of desktop entries: the path between double quotes with ", `,
# $ and \ escaped, then every backslash doubled again for the string level.
quoted="$program"
quoted="${quoted//\\/\\\\}"
quoted="${quoted//\"/\\\"}"
quoted="${quoted//\`/\\\`}"
quoted="${quoted//\$/\\\$}"
quoted="${quoted//\\/\\\\}"

entry_id="app.ombrail.desktop.desktop"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"

tmp="$(mktemp "$applications/.$entry_id.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Ombrail
Comment=Atelier d'écriture pour les romans
Comment[en]=Writing studio for long fiction
Exec="$quoted" %u
Icon=app.ombrail.desktop
Terminal=false
Categories=Office;WordProcessor;
MimeType=x-scheme-handler/ombrail;
StartupNotify=true
ENTRY
chmod 644 "$tmp"
mv "$tmp" "$applications/$entry_id"
trap - EXIT

# The icon the entry names, in the user's hicolor theme.
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor"
mkdir -p "$icons/scalable/apps"
cp apps/desktop/packaging/icons/app.ombrail.desktop.svg "$icons/scalable/apps/"
cp -r apps/desktop/packaging/icons/hicolor/. "$icons/"

if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
xdg-mime default "$entry_id" x-scheme-handler/ombrail
echo "ombrail:// links now open $program"
