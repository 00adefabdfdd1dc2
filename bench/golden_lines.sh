#!/usr/bin/env bash
# The result lines of snmp-browser-cli for every request type, version and a
# range of failures, written to one file that two builds can be compared by.
#
#   bench/golden_lines.sh CLI OUT [CLI2 OUT2]
#
# Starts its own agents on 127.0.0.1 and free ports (snmpd with a view that
# holds only values that do not move while it runs, the scripted agent of the
# tests with each of its scenarios, the pysnmp SNMPv3 agent), runs each case
# and writes, per case: the command, standard output, standard error, the
# sizes of the writes to standard output (one per block of lines) and the
# exit status. Given a second CLI, it runs the same cases with it against the
# same agents into OUT2, so `diff OUT OUT2` shows every difference. The
# pysnmp agent's moving counters and clocks are masked ("Value = (live)").
set -euo pipefail

if [ $# -ne 2 ] && [ $# -ne 4 ]; then
  echo "usage: $0 CLI OUT [CLI2 OUT2]" >&2
  exit 64
fi
clis=("$1")
outs=("$2")
if [ $# -eq 4 ]; then
  clis+=("$3")
  outs+=("$4")
fi
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
bench_work golden-lines

# ---------------------------------------------------------------- snmpd

mkdir -p "$work/persist"
{
  echo "sysDescr golden agent"
  echo "sysContact golden contact"
  echo "sysName golden-name"
  echo "dontLogTCPWrappersConnects yes"
  # Only objects that keep their value: the system group without sysUpTime.
  echo "view golden included .1.3.6.1.2.1.1"
  echo "view golden excluded .1.3.6.1.2.1.1.3"
  echo "view golden excluded .1.3.6.1.2.1.1.9.1.4"
  echo "rocommunity golden 127.0.0.1 -V golden"
  echo "rwcommunity goldenrw 127.0.0.1 -V golden"
  echo "createUser gnoauth"
  echo "rouser gnoauth noauth -V golden"
  echo "createUser gmd5 MD5 golden-auth-md5"
  echo "rouser gmd5 auth -V golden"
  echo "createUser gmd5des MD5 golden-auth-md5des DES golden-priv-md5des"
  echo "rouser gmd5des priv -V golden"
  echo "createUser gshaaes SHA golden-auth-shaaes AES golden-priv-shaaes"
  echo "rwuser gshaaes priv -V golden"
  echo "createUser gsha256aes256c SHA-256 golden-auth-256 AES-256-C golden-priv-256"
  echo "rouser gsha256aes256c priv -V golden"
} >"$work/snmpd.conf"
snmpd_port=$(free_port)
MIBS= SNMP_PERSISTENT_DIR="$work/persist" SNMPCONFPATH="$work" \
  snmpd -f -C -I -smux -c "$work/snmpd.conf" -Lf "$work/snmpd.log" -p "$work/snmpd.pid" \
  --persistentDir="$work/persist" "udp:127.0.0.1:$snmpd_port" &
pids+=($!)
for _ in $(seq 100); do
  if MIBS= snmpget -v2c -c golden -t 1 -r 0 "127.0.0.1:$snmpd_port" .1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; then break; fi
  sleep 0.1
done

# ---------------------------------------------------------------- scripted agents

declare -A scripted
start_scripted() {  # name objects scenario
  start_scripted_agent "$1" "$2" "$3"
  scripted[$1]=$scripted_port
}
start_scripted normal 25 normal
start_scripted no_bindings 5 no_bindings
start_scripted end_of_view_middle 25 end_of_view_middle
start_scripted nsi_null 5 no_such_instance_and_null
start_scripted two_bindings 5 two_bindings
start_scripted more_than_ten 40 more_than_ten
start_scripted stop_after 40 stop_after=2
start_scripted error_status 5 error_status=5
start_scripted wrong_id 12 wrong_id_first
start_scripted same_oid 20 same_oid_after=5
start_scripted backwards 20 backwards_after=5
start_scripted bits 5 bits_value
start_scripted short_ip 5 short_ipaddress
start_scripted vendor 6 vendor_table
start_scripted exploding 30 exploding_table
for name in "${!scripted[@]}"; do
  for _ in $(seq 300); do
    grep -q READY "$work/scripted-$name.out" 2>/dev/null && break
    sleep 0.1
  done
done

v3_port=$(free_port)
/usr/bin/python3 "$root/tests/support/agents/v3_agent.py" --port "$v3_port" \
  --user "g3des:SHA:golden-auth-3des:3DES:golden-priv-3des" \
  --user "gaes192:MD5:golden-auth-192:AES-192-C:golden-priv-192" \
  --engine-id 80001f8880c0ffee01 >"$work/v3.out" 2>"$work/v3.log" &
pids+=($!)
for _ in $(seq 300); do
  grep -q READY "$work/v3.out" 2>/dev/null && break
  sleep 0.1
done

silent_port=$(free_port)
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
while True:
    s.recvfrom(65536)
' "$silent_port" &
pids+=($!)

# ---------------------------------------------------------------- cases

cases=()
add() { cases+=("$*"); }  # "name|ENV=... ENV=...|args..."

s=$snmpd_port
for request in Get GetNext GetBulk Walk; do
  oid=1.3.6.1.2.1.1.1.0
  [ "$request" = Walk ] && oid=1.3.6.1.2.1.1
  for version in v1 v2c; do
    [ "$version" = v1 ] && [ "$request" = GetBulk ] && continue
    add "snmpd-$version-$request|SNMP_COMMUNITY=golden|--port $s --snmp-version $version --request $request 127.0.0.1 $oid"
  done
  add "snmpd-v3-md5des-$request|SNMP_AUTH_PASSWORD=golden-auth-md5des SNMP_PRIV_PASSWORD=golden-priv-md5des|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5des --priv-protocol DES --request $request 127.0.0.1 $oid"
  add "snmpd-v3-shaaes-$request|SNMP_AUTH_PASSWORD=golden-auth-shaaes SNMP_PRIV_PASSWORD=golden-priv-shaaes|--port $s --snmp-version v3 --auth-protocol SHA1 --user gshaaes --priv-protocol AES128 --request $request 127.0.0.1 $oid"
  add "snmpd-v3-md5-$request|SNMP_AUTH_PASSWORD=golden-auth-md5|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 --request $request 127.0.0.1 $oid"
  add "snmpd-v3-256-$request|SNMP_AUTH_PASSWORD=golden-auth-256 SNMP_PRIV_PASSWORD=golden-priv-256|--port $s --snmp-version v3 --auth-protocol HMAC192SHA256 --user gsha256aes256c --priv-protocol AES256 --request $request 127.0.0.1 $oid"
  add "pysnmp-v3-3des-$request|SNMP_AUTH_PASSWORD=golden-auth-3des SNMP_PRIV_PASSWORD=golden-priv-3des|--port $v3_port --snmp-version v3 --auth-protocol SHA1 --user g3des --priv-protocol 3DES --request $request 127.0.0.1 1.3.6.1.2.1.1.1.0"
  add "silent-v2c-$request|SNMP_COMMUNITY=golden|--port $silent_port --request $request 127.0.0.1 1.3.6.1.2.1.1.1.0"
done
add "snmpd-v2c-walk-all|SNMP_COMMUNITY=golden|--port $s 127.0.0.1"
add "snmpd-v1-walk-all|SNMP_COMMUNITY=golden|--port $s --snmp-version v1 127.0.0.1"
add "snmpd-v3-walk-all|SNMP_AUTH_PASSWORD=golden-auth-shaaes SNMP_PRIV_PASSWORD=golden-priv-shaaes|--port $s --snmp-version v3 --auth-protocol SHA1 --user gshaaes --priv-protocol AES128 127.0.0.1"
add "snmpd-v3-noauth-walk|SNMP_AUTH_PASSWORD=x|--port $s --snmp-version v3 --auth-protocol None --user gnoauth 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v2c-walk-subtree|SNMP_COMMUNITY=golden|--port $s --subtree 127.0.0.1 1.3.6.1.2.1.1.9"
add "snmpd-v3-walk-subtree|SNMP_AUTH_PASSWORD=golden-auth-md5|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 --subtree 127.0.0.1 1.3.6.1.2.1.1.9"
add "snmpd-v2c-walk-names|SNMP_COMMUNITY=golden|--port $s --names 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v2c-walk-by-name|SNMP_COMMUNITY=golden|--port $s 127.0.0.1 sysORTable"
add "snmpd-v2c-table|SNMP_COMMUNITY=golden|--port $s --table 127.0.0.1 sysORTable"
add "snmpd-v2c-table-csv|SNMP_COMMUNITY=golden|--port $s --table --csv 127.0.0.1 sysORTable"
add "snmpd-v3-table|SNMP_AUTH_PASSWORD=golden-auth-shaaes SNMP_PRIV_PASSWORD=golden-priv-shaaes|--port $s --snmp-version v3 --auth-protocol SHA1 --user gshaaes --priv-protocol AES128 --table 127.0.0.1 sysORTable"
add "snmpd-v1-table|SNMP_COMMUNITY=golden|--port $s --snmp-version v1 --table 127.0.0.1 sysORTable"
add "snmpd-v2c-table-column|SNMP_COMMUNITY=golden|--port $s --table 127.0.0.1 sysORDescr"
add "snmpd-v2c-get-nosuch|SNMP_COMMUNITY=golden|--port $s --request Get 127.0.0.1 1.3.6.1.2.1.1.3.0"
add "snmpd-v1-get-nosuch|SNMP_COMMUNITY=golden|--port $s --snmp-version v1 --request Get 127.0.0.1 1.3.6.1.2.1.1.3.0"
add "snmpd-v2c-getnext-end|SNMP_COMMUNITY=golden|--port $s --request GetNext 127.0.0.1 1.3.6.1.2.1.1.9.9"
add "snmpd-v2c-getbulk-end|SNMP_COMMUNITY=golden|--port $s --request GetBulk 127.0.0.1 1.3.6.1.2.1.1.9.1.3.8"
add "snmpd-v2c-walk-past-end|SNMP_COMMUNITY=golden|--port $s 127.0.0.1 1.3.6.1.2.1.2"
add "snmpd-v1-walk-past-end|SNMP_COMMUNITY=golden|--port $s --snmp-version v1 127.0.0.1 1.3.6.1.2.1.2"
add "snmpd-v2c-wrong-community|SNMP_COMMUNITY=nobody|--port $s --request Get 127.0.0.1 1.3.6.1.2.1.1.1.0"
add "snmpd-v2c-context|SNMP_COMMUNITY=golden|--port $s --context ctx --request GetBulk 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v2c-set|SNMP_COMMUNITY=goldenrw|--port $s --request Set 127.0.0.1 1.3.6.1.2.1.1.6.0 s golden-place"
add "snmpd-v2c-set-readonly|SNMP_COMMUNITY=goldenrw|--port $s --request Set --force 127.0.0.1 1.3.6.1.2.1.1.1.0 s nope"
add "snmpd-v2c-set-ro-community|SNMP_COMMUNITY=golden|--port $s --request Set 127.0.0.1 1.3.6.1.2.1.1.6.0 s golden-place"
add "snmpd-v1-set|SNMP_COMMUNITY=goldenrw|--port $s --snmp-version v1 --request Set 127.0.0.1 1.3.6.1.2.1.1.6.0 s golden-place"
add "snmpd-v3-set|SNMP_AUTH_PASSWORD=golden-auth-shaaes SNMP_PRIV_PASSWORD=golden-priv-shaaes|--port $s --snmp-version v3 --auth-protocol SHA1 --user gshaaes --priv-protocol AES128 --request Set 127.0.0.1 1.3.6.1.2.1.1.6.0 s golden-place"
add "snmpd-v3-set-denied|SNMP_AUTH_PASSWORD=golden-auth-md5|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 --request Set 127.0.0.1 1.3.6.1.2.1.1.6.0 s golden-place"
add "snmpd-v3-unknown-user|SNMP_AUTH_PASSWORD=whatever-pass|--port $s --snmp-version v3 --auth-protocol MD5 --user nobody 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v3-unknown-user-get|SNMP_AUTH_PASSWORD=whatever-pass|--port $s --snmp-version v3 --auth-protocol MD5 --user nobody --request Get 127.0.0.1 1.3.6.1.2.1.1.1.0"
add "snmpd-v3-wrong-auth|SNMP_AUTH_PASSWORD=wrong-auth-pass|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 --request GetNext 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v3-wrong-auth-walk|SNMP_AUTH_PASSWORD=wrong-auth-pass|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v3-wrong-priv|SNMP_AUTH_PASSWORD=golden-auth-shaaes SNMP_PRIV_PASSWORD=wrong-priv-pass|--port $s --snmp-version v3 --auth-protocol SHA1 --user gshaaes --priv-protocol AES128 --request Get 127.0.0.1 1.3.6.1.2.1.1.1.0"
add "snmpd-v3-wrong-level|SNMP_AUTH_PASSWORD=golden-auth-md5 SNMP_PRIV_PASSWORD=golden-priv-x|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 --priv-protocol DES --request GetBulk 127.0.0.1 1.3.6.1.2.1.1"
add "snmpd-v3-context|SNMP_AUTH_PASSWORD=golden-auth-md5|--port $s --snmp-version v3 --auth-protocol MD5 --user gmd5 --context nosuch --request Get 127.0.0.1 1.3.6.1.2.1.1.1.0"
add "pysnmp-v3-aes192-walk|SNMP_AUTH_PASSWORD=golden-auth-192 SNMP_PRIV_PASSWORD=golden-priv-192|--port $v3_port --snmp-version v3 --auth-protocol MD5 --user gaes192 --priv-protocol AES192 127.0.0.1 1.3.6.1.2.1.1"
add "silent-v3-walk|SNMP_AUTH_PASSWORD=golden-auth-shaaes SNMP_PRIV_PASSWORD=golden-priv-shaaes|--port $silent_port --snmp-version v3 --auth-protocol SHA1 --user gshaaes --priv-protocol AES128 127.0.0.1"
add "silent-v1-walk|SNMP_COMMUNITY=golden|--port $silent_port --snmp-version v1 127.0.0.1"
add "silent-v2c-table|SNMP_COMMUNITY=golden|--port $silent_port --table 127.0.0.1 ifTable"
add "silent-v2c-set|SNMP_COMMUNITY=golden|--port $silent_port --request Set 127.0.0.1 1.3.6.1.2.1.1.6.0 s x"

for name in normal no_bindings end_of_view_middle nsi_null two_bindings more_than_ten stop_after error_status \
  wrong_id same_oid backwards bits short_ip; do
  p=${scripted[$name]}
  for request in Get GetNext GetBulk Walk; do
    add "scripted-$name-$request|SNMP_COMMUNITY=public|--port $p --request $request 127.0.0.1 1.3.6.1.4.1.99999.1.0.1.0"
  done
  add "scripted-$name-v1-Walk|SNMP_COMMUNITY=public|--port $p --snmp-version v1 127.0.0.1 1.3.6.1.4.1.99999"
  add "scripted-$name-v1-Get|SNMP_COMMUNITY=public|--port $p --snmp-version v1 --request Get 127.0.0.1 1.3.6.1.4.1.99999.1.0.1.0"
  add "scripted-$name-walk-all|SNMP_COMMUNITY=public|--port $p 127.0.0.1"
  add "scripted-$name-subtree|SNMP_COMMUNITY=public|--port $p --subtree 127.0.0.1 1.3.6.1.4.1.99999.1.0"
  add "scripted-$name-table|SNMP_COMMUNITY=public|--port $p --table 127.0.0.1 1.3.6.1.4.1.99999.1"
done
p=${scripted[vendor]}
add "scripted-vendor-table|SNMP_COMMUNITY=public|--port $p --table 127.0.0.1 1.3.6.1.4.1.99999.2"
add "scripted-vendor-table-csv|SNMP_COMMUNITY=public|--port $p --table --csv 127.0.0.1 1.3.6.1.4.1.99999.2"
add "scripted-vendor-table-column|SNMP_COMMUNITY=public|--port $p --table 127.0.0.1 1.3.6.1.4.1.99999.2.1.2"
add "scripted-vendor-walk-names|SNMP_COMMUNITY=public|--port $p --names 127.0.0.1 1.3.6.1.4.1.99999.2"
add "scripted-vendor-v1-table|SNMP_COMMUNITY=public|--port $p --snmp-version v1 --table 127.0.0.1 1.3.6.1.4.1.99999.2"
p=${scripted[exploding]}
add "scripted-exploding-table|SNMP_COMMUNITY=public|--port $p --table 127.0.0.1 ifTable"
add "scripted-exploding-walk|SNMP_COMMUNITY=public|--port $p 127.0.0.1 ifTable"
add "refused-bad-oid|SNMP_COMMUNITY=public|--port $p --request Get 127.0.0.1 1.3..6"
add "refused-empty-get|SNMP_COMMUNITY=public|--port $p --request Get 127.0.0.1"
add "refused-v1-getbulk|SNMP_COMMUNITY=public|--port $p --snmp-version v1 --request GetBulk 127.0.0.1 1.3.6"
add "refused-no-pass|SNMP_COMMUNITY=public|--port $p --snmp-version v3 --user x 127.0.0.1 1.3.6"
add "refused-unknown-name|SNMP_COMMUNITY=public|--port $p 127.0.0.1 noSuchObjectName"

# ---------------------------------------------------------------- running

# The pysnmp agent's own counters and clocks move between two runs: their
# values are masked, and so are the sizes of the blocks that hold them.
live='^Oid = (1\.3\.6\.1\.2\.1\.1\.3\.0|1\.3\.6\.1\.2\.1\.11\.[0-9.]*|1\.3\.6\.1\.6\.3\.15\.1\.1\.[0-9.]*|1\.3\.6\.1\.6\.3\.10\.2\.1\.3\.0)  Value = .*'

run_case() {  # cli out home case
  local cli=$1 out=$2 home=$3 case_line=$4
  local name envs args
  IFS='|' read -r name envs args <<<"$case_line"
  local status=0
  # shellcheck disable=SC2086
  env -i PATH="$PATH" HOME="$home" LANG=C.UTF-8 $envs \
    strace -f -qq -e trace=write -e signal=none -o "$work/trace" "$cli" $args \
    >"$work/stdout" 2>"$work/stderr" </dev/null || status=$?
  {
    echo "### $name"
    echo "\$ $args"
    echo "--- stdout"
    sed -E "s/$live/& (live)/; s/(Value = ).* \(live\)$/\1(live)/" "$work/stdout"
    echo "--- stderr"
    cat "$work/stderr"
    echo "--- writes to standard output"
    # One line of byte counts per run: how the lines were cut into blocks.
    if [[ "$name" == pysnmp-* ]]; then
      echo -n "$(grep -cE '^[0-9]+ +write\(1,' "$work/trace" || true) writes"
    else
      grep -E '^[0-9]+ +write\(1,' "$work/trace" | sed -E 's/.*= ([0-9]+)$/\1/' | tr '\n' ' ' || true
    fi
    echo
    echo "--- exit $status"
  } >>"$out"
}

# Each program has a home of its own (its MIB cache starts empty in both).
for k in "${!clis[@]}"; do
  : >"${outs[$k]}"
  mkdir -p "$work/home-$k"
done
for case_line in "${cases[@]}"; do
  for k in "${!clis[@]}"; do
    run_case "${clis[$k]}" "${outs[$k]}" "$work/home-$k" "$case_line"
  done
done
echo "${#cases[@]} cases written to ${outs[*]}"
