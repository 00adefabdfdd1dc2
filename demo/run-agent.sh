#!/bin/sh
# Runs the demo agent (demo/snmpd.conf) in the foreground on udp:127.0.0.1:1161
# until Ctrl-C. snmpd keeps its state (engine ID, boot counter, localized user
# keys) in a private directory: $XDG_STATE_HOME/snmp-browser-demo/snmpd, or
# ~/.local/state/snmp-browser-demo/snmpd; never /var/lib/snmp.
#
#   demo/run-agent.sh            # port 1161
#   DEMO_PORT=11610 demo/run-agent.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
port=${DEMO_PORT:-1161}
state=${XDG_STATE_HOME:-$HOME/.local/state}/snmp-browser-demo/snmpd

snmpd=$(command -v snmpd || true)
[ -n "$snmpd" ] || for d in /usr/sbin /usr/local/sbin; do [ -x "$d/snmpd" ] && snmpd=$d/snmpd; done
if [ -z "$snmpd" ]; then
  echo "snmpd not found; on Debian/Ubuntu: sudo apt-get install snmpd" >&2
  exit 1
fi

mkdir -p "$state"
chmod 700 "$state"
# The users are created from demo/snmpd.conf at every start; drop the copies
# snmpd saved last time so edited pass phrases take effect.
if [ -f "$state/snmpd.conf" ]; then
  sed -i '/^usmUser /d' "$state/snmpd.conf"
fi

echo "demo agent on udp:127.0.0.1:$port (state in $state); Ctrl-C to stop" >&2
# -C: read no other configuration; -I -smux: no SMUX listener on TCP port 199;
# MIBS empty: load no MIB modules (none needed).
MIBS= SNMP_PERSISTENT_DIR=$state SNMPCONFPATH=$state exec "$snmpd" -f -Lo -C -I -smux \
  -c "$here/snmpd.conf" -p "$state/snmpd.pid" --persistentDir="$state" \
  "udp:127.0.0.1:$port"
