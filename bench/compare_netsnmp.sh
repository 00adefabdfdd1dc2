#!/usr/bin/env bash
# snmp-browser-cli against net-snmp's command-line tools, side by side.
#
#   bench/compare_netsnmp.sh CLI [WINDOW_BENCH]
#
# CLI is a Release build of snmp-browser-cli; WINDOW_BENCH, when given, is a
# Release build of bench/window_walk_bench, for the window's figure. The script
# builds nothing. It starts its own snmpd on 127.0.0.1 and a free port (with a
# configuration of its own, under a temporary folder that it removes again), and
# two scripted agents of 2 000 and 200 000 objects for the memory figure. Then,
# for each figure, it runs one warm-up of each side and PAIRS pairs (default 9,
# at least 7), ours and theirs in turn, and prints the median of each side and
# their ratio (ours / theirs). Wall and CPU (user + system) come from the
# shell's own accounting, peak memory from /usr/bin/time. It asserts nothing:
# a machine busy with other work makes every figure noisier, so look at the
# load printed at the top and at the end.
#
# Environment: PAIRS (default 9), MEM_RUNS (runs of each memory walk, default
# 3), FIGURES (some of "walk v3 get memory window", default all of them),
# OURS_OPTIONS (options added to every walk of ours, e.g. "--fast"; with
# --fast the window's walks have Fast walk checked), KEEP=1 keeps the
# temporary folder.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/snmp-browser-cli [PATH/TO/window_walk_bench]" >&2
  exit 64
fi
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
window_bench=""
if [ $# -ge 2 ]; then
  [ -x "$2" ] || { echo "$0: $2 is not an executable" >&2; exit 64; }
  window_bench=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fi
pairs=${PAIRS:-9}
figures=" ${FIGURES:-walk v3 get memory window} "
wants() { [[ "$figures" == *" $1 "* ]]; }
[ "$pairs" -ge 7 ] || { echo "$0: PAIRS must be at least 7" >&2; exit 64; }
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in snmpd snmpget snmpbulkwalk /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

. "$root/bench/common.sh"
bench_work compare-netsnmp

# ---------------------------------------------------------------- agents

community=bench-community
user=bench-sha-aes
auth_pass=bench-auth-pass-1
priv_pass=bench-priv-pass-1
mkdir -p "$work/persist"
cat >"$work/snmpd.conf" <<EOF
# written by compare_netsnmp.sh; snmpd runs with -C so nothing else is read
sysDescr compare_netsnmp.sh agent
sysLocation loopback
dontLogTCPWrappersConnects yes
rocommunity $community 127.0.0.1
createUser $user SHA $auth_pass AES $priv_pass
rouser $user priv
EOF
port=$(free_port)
MIBS= SNMP_PERSISTENT_DIR="$work/persist" SNMPCONFPATH="$work" \
  snmpd -f -C -I -smux -c "$work/snmpd.conf" -Lf "$work/snmpd.log" -p "$work/snmpd.pid" \
  --persistentDir="$work/persist" "udp:127.0.0.1:$port" &
pids+=($!)
target=127.0.0.1:$port
for _ in $(seq 100); do
  if MIBS= snmpget -v2c -c "$community" -t 1 -r 0 "$target" .1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; then break; fi
  sleep 0.1
done
MIBS= snmpget -v2c -c "$community" -t 1 -r 0 "$target" .1.3.6.1.2.1.1.1.0 >/dev/null || {
  echo "$0: snmpd did not answer on $target" >&2; cat "$work/snmpd.log" >&2; exit 1; }

start_scripted() {  # objects -> sets scripted_port
  start_scripted_agent "$1" "$1"
  wait_scripted_agent "$1"
}
if wants memory; then
  start_scripted 2000
  small_port=$scripted_port
  start_scripted 200000
  large_port=$scripted_port
fi

# ---------------------------------------------------------------- the commands

read -ra ours_options <<<"${OURS_OPTIONS:-}"
window_fast=0
[[ " ${OURS_OPTIONS:-} " != *" --fast "* ]] || window_fast=1
ours_walk=(env SNMP_COMMUNITY="$community" "$cli" "${ours_options[@]}" --port "$port" 127.0.0.1)
theirs_walk=(env MIBS= snmpbulkwalk -v2c -Cr10 -c "$community" "$target" .1)
ours_v3=(env SNMP_AUTH_PASSWORD="$auth_pass" SNMP_PRIV_PASSWORD="$priv_pass" "$cli" "${ours_options[@]}" --port "$port"
  --snmp-version v3 --auth-protocol SHA1 --user "$user" --priv-protocol AES128 127.0.0.1)
theirs_v3=(env MIBS= snmpbulkwalk -v3 -Cr10 -l authPriv -u "$user" -a SHA -A "$auth_pass" -x AES
  -X "$priv_pass" "$target" .1)
ours_get=(env SNMP_COMMUNITY="$community" "$cli" --port "$port" --request Get 127.0.0.1 1.3.6.1.2.1.1.1.0)
theirs_get=(env MIBS= snmpget -v2c -c "$community" "$target" .1.3.6.1.2.1.1.1.0)

# Runs a command with its output to a file; appends "wall cpu lines" to $2.
timed() {
  local out=$1 record=$2
  shift 2
  local TIMEFORMAT='%R %U %S'
  local t
  t=$( { time "$@" >"$out" 2>/dev/null; } 2>&1 )
  read -r wall user sys <<<"$t"
  echo "$wall $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }') $(wc -l <"$out")" >>"$record"
}

# Peak resident memory in KiB of one run; appends "kib lines" to $2.
peak() {
  local out=$1 record=$2
  shift 2
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >"$out" 2>/dev/null
  echo "$(tail -n 1 "$work/peak") $(wc -l <"$out")" >>"$record"
}

median() {  # file column
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.10g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# pair NAME: warm-up, then $pairs pairs of ours / theirs, records in $work/NAME.{ours,theirs}
pair() {
  local name=$1 ours_cmd=$2 theirs_cmd=$3
  local -n o=$ours_cmd t=$theirs_cmd
  : >"$work/$name.ours"
  : >"$work/$name.theirs"
  "${o[@]}" >/dev/null 2>&1 || true
  "${t[@]}" >/dev/null 2>&1 || true
  for _ in $(seq "$pairs"); do
    timed "$work/out" "$work/$name.ours" "${o[@]}"
    timed "$work/out" "$work/$name.theirs" "${t[@]}"
  done
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "compare_netsnmp.sh: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(load), $pairs pairs"
echo "ours:   $cli${OURS_OPTIONS:+ $OURS_OPTIONS}"
echo "theirs: $(snmpbulkwalk -V 2>&1 | head -n 1) ($(command -v snmpbulkwalk))"
echo

wants walk && pair walk ours_walk theirs_walk
wants v3 && pair v3 ours_v3 theirs_v3
wants get && pair get ours_get theirs_get

: >"$work/mem.small"
: >"$work/mem.large"
# Peak memory hardly depends on the load, and the 200 000-object walk is long
# (the scripted agent is Python): MEM_RUNS runs of each size, not PAIRS.
mem_runs=${MEM_RUNS:-3}
wants memory || mem_runs=0
for _ in $(seq "$mem_runs"); do
  peak "$work/out" "$work/mem.small" env SNMP_COMMUNITY=public "$cli" "${ours_options[@]}" --port "$small_port" --timeout 5 127.0.0.1
  peak "$work/out" "$work/mem.large" env SNMP_COMMUNITY=public "$cli" "${ours_options[@]}" --port "$large_port" --timeout 5 127.0.0.1
done

window_line=""
if [ -n "$window_bench" ] && wants window; then
  : >"$work/window.ours"
  : >"$work/window.theirs"
  "${theirs_walk[@]}" >/dev/null 2>&1 || true
  # One program run of the window bench walks the agent PAIRS + 1 times (the
  # first is its warm-up), each walk when a line arrives on its standard input,
  # and prints "wall_s stall_ms lines" after each; the snmpbulkwalk runs go in
  # between.
  mkfifo "$work/window.in" "$work/window.out"
  QT_QPA_PLATFORM=offscreen WINDOW_WALK_PORT="$port" WINDOW_WALK_COMMUNITY="$community" WINDOW_WALK_FAST=$window_fast \
    WINDOW_WALK_COUNT=$((pairs + 1)) "$window_bench" <"$work/window.in" >"$work/window.out" 2>"$work/window.log" &
  window_pid=$!
  pids+=("$window_pid")
  exec 7>"$work/window.in" 8<"$work/window.out"
  for i in $(seq 0 "$pairs"); do
    echo go >&7
    if ! read -r wall stall lines <&8; then
      echo "$0: the window bench ended early:" >&2
      cat "$work/window.log" >&2
      exit 1
    fi
    if [ "$i" -gt 0 ]; then
      echo "$wall $stall $lines" >>"$work/window.ours"
      timed "$work/out" "$work/window.theirs" "${theirs_walk[@]}"
    fi
  done
  exec 7>&- 8<&-
  wait "$window_pid" 2>/dev/null || true
  ow=$(median "$work/window.ours" 1)
  tw=$(median "$work/window.theirs" 1)
  stall=$(awk '{ if ($2 > m) m = $2 } END { print m + 0 }' "$work/window.ours")
  window_line=$(printf '| Window (offscreen), whole-MIB walk, wall less the 100 ms pause | snmpbulkwalk -v2c -Cr10 | %s | %s s | %s s | longest GUI stall %s ms, %s lines |' \
    "$(ratio "$ow" "$tw")" "$ow" "$tw" "$stall" "$(median "$work/window.ours" 3)")
fi

row() {  # title, against, name, column, unit
  local ours theirs
  ours=$(median "$work/$3.ours" "$4")
  theirs=$(median "$work/$3.theirs" "$4")
  printf '| %s | %s | %s | %s %s | %s %s | %s / %s lines |\n' "$1" "$2" "$(ratio "$ours" "$theirs")" "$ours" "$5" \
    "$theirs" "$5" "$(median "$work/$3.ours" 3)" "$(median "$work/$3.theirs" 3)"
}

echo "| figure | against | ours / theirs | ours (median) | theirs (median) | lines ours / theirs |"
echo "|---|---|---|---|---|---|"
if wants walk; then
  row "Walk, wall time" "snmpbulkwalk -v2c -Cr10" walk 1 s
  row "Walk, CPU time (user + system)" "snmpbulkwalk -v2c -Cr10" walk 2 s
fi
if wants v3; then
  row "SNMPv3 authPriv walk (SHA, AES128), wall" "snmpbulkwalk -v3 -Cr10" v3 1 s
  row "SNMPv3 authPriv walk (SHA, AES128), CPU" "snmpbulkwalk -v3 -Cr10" v3 2 s
fi
wants get && row "Get, wall time" "snmpget" get 1 s
if wants memory; then
  ms=$(median "$work/mem.small" 1)
  ml=$(median "$work/mem.large" 1)
  printf '| Peak memory, 200,000-object walk / 2,000-object walk | itself | %s | %s KiB | %s KiB | %s / %s lines |\n' \
    "$(ratio "$ml" "$ms")" "$ml" "$ms" "$(median "$work/mem.large" 2)" "$(median "$work/mem.small" 2)"
fi
[ -z "$window_line" ] || echo "$window_line"
echo
echo "load average at the end: $(load)"
