#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with a keyring of its own, so
# that tests of the secret store never touch the user's keyring:
#   run_with_keyring.sh [--without-collection] command [args...]
# By default the keyring daemon creates and unlocks a fresh login collection
# with a random password given on its standard input. With
# --without-collection the daemon runs with no collection at all.
set -euo pipefail

if [ -z "${OMBRAIL_KEYRING_SESSION:-}" ]; then
  export OMBRAIL_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

mode=unlocked
if [ "${1:-}" = "--without-collection" ]; then mode=none; shift; fi

home="$(mktemp -d)"
daemon_pid=""
cleanup() {
  if [ -n "$daemon_pid" ]; then kill "$daemon_pid" 2>/dev/null || true; fi
  # The window's helper processes may still be writing their caches as they
  # exit: try again for a moment, and never let the clean-up decide the result.
  for _ in $(seq 20); do
    rm -rf "$home" 2>/dev/null && return 0
    sleep 0.1
  done
  rm -rf "$home" || echo "warning: $home left behind" >&2
}
trap cleanup EXIT

export HOME="$home"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY  # no unlock dialog can appear

if [ "$mode" = unlocked ]; then
  head -c 24 /dev/urandom | base64 | gnome-keyring-daemon --unlock --components=secrets > /dev/null
else
  gnome-keyring-daemon --start --components=secrets < /dev/null > /dev/null 2>&1
fi

# The daemon may take a moment to claim its name on the bus.
for _ in $(seq 300); do
  daemon_pid="$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk '{print $2}')" || true
  [ -n "$daemon_pid" ] && break
  sleep 0.1
done
if [ -z "$daemon_pid" ]; then echo "the keyring daemon did not start" >&2; exit 1; fi

export OMBRAIL_TEST_KEYRING="$mode"
status=0
"$@" || status=$?
exit $status
