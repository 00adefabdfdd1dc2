#!/bin/sh
# Runs a second demo agent for the one privacy protocol snmpd lacks, triple DES,
# in the foreground on udp:127.0.0.1:1162 until Ctrl-C. It is the pysnmp agent
# the tests use (tests/support/agents/v3_agent.py; Debian package python3-pysnmp4).
# The pass phrases are DEMO VALUES, the same as in demo/snmpd.conf.
#
#   demo/run-3des-agent.sh            # port 1162
#   DEMO_3DES_PORT=11620 demo/run-3des-agent.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
port=${DEMO_3DES_PORT:-1162}

if ! /usr/bin/python3 -c 'import pysnmp' 2>/dev/null; then
  echo "pysnmp not found; on Debian/Ubuntu: sudo apt-get install python3-pysnmp4" >&2
  exit 1
fi

echo "3DES demo agent on udp:127.0.0.1:$port; Ctrl-C to stop" >&2
exec /usr/bin/python3 "$here/../tests/support/agents/v3_agent.py" --port "$port" \
  --user demo-md5-3des:MD5:demo-auth-pass:3DES:demo-priv-pass \
  --user demo-sha-3des:SHA:demo-auth-pass:3DES:demo-priv-pass
