#!/usr/bin/env bash
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
# Packs BUILD_DIR with cpack, checks the package's contents and its desktop
# entry, runs Debian's checker lintian on it, unpacks it into a fresh root and
# checks there the manual pages, the bash completion, the AppStream data and the
# command-line program.
set -euo pipefail

build=$1
source=$2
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
  /usr/libexec/snmp-browser/snmp-browser-mib-reader \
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
  /usr/share/doc/snmp-browser/NOTICES \
  /usr/share/doc/snmp-browser/copyright \
  /usr/share/doc/snmp-browser/changelog.Debian.gz \
  /usr/share/man/man1/snmp-browser.1.gz \
  /usr/share/man/man1/snmp-browser-cli.1.gz \
  /usr/share/bash-completion/completions/snmp-browser-cli \
  /usr/share/lintian/overrides/snmp-browser \
  /usr/share/metainfo/example.brellix.snmp_browser.metainfo.xml; do
  grep -qxF "$path" "$work/contents" || fail "$path is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libssl3 libsecret-1-0 libsmi2ldbl libc6; do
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

# Debian's checker: no error and no warning. Its informational and pedantic
# notes are shown for the reader but do not fail the test. The package
# overrides one tag only, which does not apply outside Debian's archive.
if ! lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 \
  "$deb" >"$work/lintian" 2>"$work/lintian.err"; then
  cat "$work/lintian" "$work/lintian.err" >&2
  fail "lintian found errors or warnings"
fi
if grep -q '^[EW]: ' "$work/lintian"; then
  cat "$work/lintian" >&2
  fail "lintian found errors or warnings"
fi
overridden=$(sed -n 's/^snmp-browser: \([^ ]*\).*/\1/p' "$root/usr/share/lintian/overrides/snmp-browser" |
  sort -u | paste -sd ' ')
[ "$overridden" = initial-upload-closes-no-bugs ] ||
  fail "the package overrides lintian tags beyond initial-upload-closes-no-bugs: $overridden"
echo "lintian: no error, no warning; $(grep -c '^[IPX]: ' "$work/lintian" || true) informational, pedantic or experimental notes"
sed 's/^/  /' "$work/lintian"

cli="$root/usr/bin/snmp-browser-cli"
"$cli" --help >"$work/help" || fail "snmp-browser-cli --help failed"
grep -q '^Usage: snmp-browser-cli' "$work/help" || fail "snmp-browser-cli --help printed no usage"
# The options the program itself lists.
grep -o '^  -[-a-z]*\|^  --[-a-z]*' "$work/help" | sed 's/^ *//' | sort -u >"$work/options"
grep -qx -- '--version' "$work/options" || fail "--help does not list --version"

version=$(dpkg-deb -f "$deb" Version)
[ "$("$cli" --version)" = "snmp-browser-cli ${version%-*}" ] ||
  fail "snmp-browser-cli --version does not print the package's version ${version%-*}"

# The installed command line reads a MIB file through the installed MIB reader.
[ "$(HOME="$work" "$cli" --mib-file "$source/tests/mib/data/vendor/BRELLIX-TEST-MIB.txt" \
  --translate BRELLIX-TEST-MIB::brellixName)" = 1.3.6.1.4.1.99999.1.1 ] ||
  fail "snmp-browser-cli does not read a MIB file through the installed MIB reader"

# The changelog's latest entry is this version, compressed as Debian expects.
changelog="$root/usr/share/doc/snmp-browser/changelog.Debian.gz"
gzip -t "$changelog" || fail "changelog.Debian.gz is not valid gzip"
zcat "$changelog" | head -1 | grep -q "^snmp-browser ($version) " ||
  fail "the changelog's latest entry is not version $version"

# Manual pages: rendered with every warning on, each option of --help and
# each secret's environment variable documented.
for page in snmp-browser snmp-browser-cli; do
  file="$root/usr/share/man/man1/$page.1.gz"
  for locale in C.UTF-8 C; do
    if ! LC_ALL=$locale MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$file" >/dev/null 2>"$work/man.err" ||
      [ -s "$work/man.err" ]; then
      cat "$work/man.err" >&2
      fail "man --warnings complains about $page(1) in the $locale locale"
    fi
  done
  LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$file" >"$work/$page.txt" 2>/dev/null || fail "man cannot show $page(1)"
  grep -q "^NAME" "$work/$page.txt" && grep -q "^ *$page - " "$work/$page.txt" || fail "$page(1) has no NAME line"
done
while read -r option; do
  grep -qe "$option\b" "$work/snmp-browser-cli.txt" || fail "snmp-browser-cli(1) does not document $option"
done <"$work/options"
for variable in SNMP_COMMUNITY SNMP_AUTH_PASSWORD SNMP_PRIV_PASSWORD MIBDIRS; do
  grep -q "^ *$variable\$" "$work/snmp-browser-cli.txt" || fail "snmp-browser-cli(1) does not describe $variable"
done
for section in OPTIONS ENVIRONMENT 'MIB SEARCH PATH' 'EXIT STATUS' EXAMPLES; do
  grep -qx "$section" "$work/snmp-browser-cli.txt" || fail "snmp-browser-cli(1) has no $section section"
done
for section in FILES SETTINGS; do
  grep -qx "$section" "$work/snmp-browser.txt" || fail "snmp-browser(1) has no $section section"
done

# Bash completion, with bash-completion's own helpers as an interactive shell has them.
completion="$root/usr/share/bash-completion/completions/snmp-browser-cli"
bash -n "$completion" || fail "the completion file is not valid bash"
mkdir "$work/cwd" "$work/cwd/mibs"
touch "$work/cwd/secret.txt"
complete_line() {
  (cd "$work/cwd" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    line=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _snmp_browser_cli snmp-browser-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' _ "$completion" "$1")
}
expect_completion() {
  local got
  got=$(complete_line "$1")
  [ "$got" = "$2" ] || fail "completing '$1' offers '$got', expected '$2'"
}
complete_line 'snmp-browser-cli -' | tr ' ' '\n' | sort -u >"$work/offered"
missing=$(comm -23 "$work/options" "$work/offered" | paste -sd ' ')
[ -z "$missing" ] || fail "the completion does not offer $missing"
expect_completion 'snmp-browser-cli --snmp-version ' 'v1 v2c v3'
expect_completion 'snmp-browser-cli --port 1161 --request Get' 'Get GetBulk GetNext'
expect_completion 'snmp-browser-cli --request ' 'Get GetBulk GetNext Set Walk'
expect_completion 'snmp-browser-cli --auth-protocol ' 'HMAC128SHA224 HMAC192SHA256 HMAC256SHA384 HMAC384SHA512 MD5 None SHA1'
expect_completion 'snmp-browser-cli --priv-protocol ' '3DES AES128 AES192 AES192B AES192C AES256 AES256B AES256C DES IDEA None'
for option in --community-file --auth-password-file --priv-password-file --new-auth-password-file --mib-file; do
  expect_completion "snmp-browser-cli $option " 'mibs secret.txt'
done
expect_completion 'snmp-browser-cli --mib-dir ' 'mibs'
expect_completion 'snmp-browser-cli --user ' ''
# The values the completion offers are the ones --help names.
for value in v1 v2c v3 Get GetNext GetBulk Walk Set MD5 SHA1 HMAC128SHA224 HMAC192SHA256 HMAC256SHA384 \
  HMAC384SHA512 None DES 3DES IDEA AES128 AES192 AES256 AES192B AES256B AES192C AES256C; do
  grep -qw -- "$value" "$work/help" || fail "--help does not name $value"
done

# AppStream: valid without a warning; its launchable and screenshot are real.
metainfo="$root/usr/share/metainfo/example.brellix.snmp_browser.metainfo.xml"
if ! appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1 || grep -q '^[EW]: ' "$work/appstream"; then
  cat "$work/appstream" >&2
  fail "appstreamcli validate refused the metainfo"
fi
sed 's/^/  /' "$work/appstream"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "the launchable $launchable is not installed"
screenshot=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
[[ $screenshot == https://*/docs/window-after-walk.png ]] || fail "the screenshot is $screenshot"
[ -f "$source/docs/window-after-walk.png" ] || fail "docs/window-after-walk.png is missing"
grep -q "<release version=\"${version%-*}\"" "$metainfo" || fail "the metainfo has no release ${version%-*}"

echo "PASS"
