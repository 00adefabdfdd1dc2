#!/usr/bin/env bash
# Installs what is missing, builds and starts the browser.
#
# When nothing answers SNMP on 127.0.0.1:1161, the demo agent (demo/run-agent.sh,
# community "public", the SNMPv3 users listed in the README) is started in the
# background first, so there is a device to try; it is stopped when the browser exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DBROWSER_BUILD_TESTS=OFF -DBROWSER_BUILD_BENCH=OFF
build=${BUILD_DIR:-$root/build}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the browser window needs a desktop session (DISPLAY or WAYLAND_DISPLAY)." >&2
  echo "Without one, use the command line: $build/cli/snmp-browser-cli --help" >&2
  exit 1
fi

demo_answers() {
  snmpget -v2c -c public -r 0 -t 1 udp:127.0.0.1:1161 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1
}

agent_pid=""
stop_agent() {
  if [ -n "$agent_pid" ]; then
    kill "$agent_pid" 2>/dev/null || true
    wait "$agent_pid" 2>/dev/null || true
  fi
}
trap stop_agent EXIT INT TERM

if ! demo_answers; then
  log=$(mktemp -t snmp-browser-demo.XXXXXX.log)
  "$root/demo/run-agent.sh" >"$log" 2>&1 &
  agent_pid=$!
  for _ in $(seq 1 50); do
    demo_answers && break
    if ! kill -0 "$agent_pid" 2>/dev/null; then
      echo "The demo agent did not start (log: $log); starting the browser without it." >&2
      agent_pid=""
      break
    fi
    sleep 0.2
  done
  [ -n "$agent_pid" ] && echo "Demo agent answering on 127.0.0.1:1161 (community \"public\"); it stops with the browser." >&2
fi
# The window offers the demo device first in its Recent list while it answers.
if [ -n "$agent_pid" ] || demo_answers; then
  export SNMP_BROWSER_DEMO_AGENT=127.0.0.1:1161
fi

"$build/app/snmp-browser" "$@"
