#!/bin/sh
# Runs a command inside a D-Bus session of its own with GNOME Keyring's
# Secret Service, its login keyring unlocked with a test password, and HOME
# in a fresh temporary folder that goes when the command ends:
#
#   keyring_session.sh PROGRAM [ARGUMENT...]
#
# KEYRING_TEST_PASSWORD tells the command the password, so that a test can
# look for it where it must not be. Nothing of the caller's desktop is used.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/keyring-home-XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_RUNTIME_DIR="$home/runtime"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
export KEYRING_TEST_PASSWORD="keyring of the tests"
status=0
# The keyring runs in the foreground of the session's shell, which ends it
# (by its process id) once the command is done.
dbus-run-session -- sh -c '
  printf %s "$KEYRING_TEST_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>&1 &
  keyring=$!
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then echo "keyring_session.sh: the keyring did not start" >&2; exit 1; fi
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit "$status"' keyring-session "$@" || status=$?
exit "$status"
