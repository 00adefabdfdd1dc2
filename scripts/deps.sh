#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Runs as root on a fresh Debian machine; does nothing when everything is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libssl-dev
  libsecret-1-dev nlohmann-json3-dev  # saved credential sets: secrets in the Secret Service, the devices file
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libsmi2-dev libseccomp-dev
  libcli11-dev  # the command line's options
  snmpd snmp snmptrapd python3 python3-pysnmp4 python3-pysnmp4-mibs snmpsim
  libsnmp-base erlang-snmp
  desktop-file-utils dpkg-dev file
  lintian appstream man-db bash-completion
  time
  dbus dbus-daemon dbus-bin gnome-keyring libsecret-tools  # a Secret Service of the tests' own
  iproute2 vde-switch vde-wirefilter  # the slow-link rig, bench/wan/, and the name tests' namespaces (ip netns)
)
if [ "${1:-}" = "--gui-run" ]; then
  packages+=(xvfb)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
