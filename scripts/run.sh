#!/usr/bin/env bash
# Installs what is missing, builds and starts the browser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DBROWSER_BUILD_TESTS=OFF -DBROWSER_BUILD_BENCH=OFF
build=${BUILD_DIR:-$root/build}
exec "$build/app/snmp-browser" "$@"
