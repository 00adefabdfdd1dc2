#!/usr/bin/env bash
# Usage: package_test.sh BUILD_DIR
# Packs BUILD_DIR with cpack, checks the package's contents and its desktop
# entry, unpacks it into a fresh root and runs the command-line program there.
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack could not build the package"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in \
  /usr/bin/snmp-browser \
  /usr/bin/snmp-browser-cli \
  /usr/share/applications/snmp-browser.desktop \
  /usr/share/icons/hicolor/16x16/apps/snmp-browser.png \
  /usr/share/icons/hicolor/32x32/apps/snmp-browser.png \
  /usr/share/icons/hicolor/48x48/apps/snmp-browser.png \
  /usr/share/icons/hicolor/64x64/apps/snmp-browser.png \
  /usr/share/icons/hicolor/128x128/apps/snmp-browser.png \
  /usr/share/icons/hicolor/256x256/apps/snmp-browser.png \
  /usr/share/icons/hicolor/scalable/apps/snmp-browser.svg \
  /usr/share/doc/snmp-browser/README.md \
  /usr/share/doc/snmp-browser/LICENSE \
  /usr/share/doc/snmp-browser/NOTICES; do
  grep -qxF "$path" "$work/contents" || fail "$path is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libssl3 libsmi2ldbl libc6; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package"
done

root="$work/root"
dpkg -x "$deb" "$root"
entry="$root/usr/share/applications/snmp-browser.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'Categories=Network;' "$entry" || fail "the entry is not in the Network category"
# The entry starts the installed program and names the installed icon.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "Icon=$icon_name is not installed"
file -b "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" | grep -q '48 x 48' || fail "the 48x48 icon has another size"

"$root/usr/bin/snmp-browser-cli" --help >"$work/help" || fail "snmp-browser-cli --help failed"
grep -q '^Usage: snmp-browser-cli' "$work/help" || fail "snmp-browser-cli --help printed no usage"
echo "PASS"
