#!/usr/bin/env bash
# Walks over a slow link: snmp-browser-cli against snmpbulkwalk -Cr10 and -Cr50.
#
#   bench/wan/wan_bench.sh CLI [OPTIONS]...
#
# CLI is a Release build of snmp-browser-cli. Each OPTIONS argument after it is
# one variant of ours to measure: options given to CLI, split at blanks (so
# '' is the plain walk and '--timeout 2' one with a longer time-out); without
# any, the plain walk alone is measured. Run it as root: it makes two network
# namespaces of its own, wanbench-PID-near and wanbench-PID-far, joined by a
# link that delays each frame in each direction (this kernel has no netem):
#
#   near: wan0 198.18.0.1 (tap) = vde_switch --hub = wirefilter -d MS = wan0 198.18.0.2 (tap) :far
#
# The far namespace runs snmpd (its whole MIB, on port 161) and snmpsimd
# (port 1161) serving a recording of a large core switch that
# make_recording.py writes (OBJECTS objects, static, so every walk of it must
# give the same objects). For each delay the link's round trip is measured
# first (rtt.py); then each command walks each agent from .1 to the end, in
# the near namespace, and the rig prints for each: wall time, the requests
# sent and replies received (UDP datagrams of the near namespace), the bytes
# sent and received (IP bytes, fragments included), the objects, and whether
# the object list equals the reference: the recording for snmpsimd, the same
# round's first snmpbulkwalk for snmpd, and the requests in flight (inflight.py
# watches the near tap: the most at once, and the mean). snmpd shows the machine's processes
# (hrSWRunTable, hrSWRunPerfTable) and its processors' load (hrProcessorTable),
# whose rows come and go between two walks, so those objects are compared
# apart from the rest. Ours' lines (all but the
# header and the request count) must also be the same in every variant, round
# and delay on the recording.
#
# Everything (namespaces, taps, processes, the temporary folder) is removed at
# the end, also on Ctrl+C or SIGTERM. Exit status: 0, 1 when a walk failed or
# a check on the recording did not hold, 64 for a usage error.
#
# Environment: DELAYS (ms each way, default "10 50"), AGENTS (some of
# "snmpd snmpsim", default both), ROUNDS (runs of each command, default 1; the
# figures are medians), OBJECTS (size of the recording, default 20000), THEIRS
# (snmpbulkwalk's -Cr values, default "10 50"), WALK_LIMIT (seconds one walk
# may take, default 1800), KEEP=1 keeps the temporary folder with every output,
# NETNS_PREFIX (what the namespaces' names begin with, default wanbench).
set -euo pipefail

me=$(basename "$0")
die() { echo "$me: $*" >&2; exit 1; }
usage() { echo "usage: $0 PATH/TO/snmp-browser-cli [OPTIONS]..." >&2; exit 64; }
is_count() { [[ "$1" =~ ^[1-9][0-9]*$ ]]; }

[ $# -ge 1 ] || usage
[ -x "$1" ] && [ -f "$1" ] || { echo "$me: $1 is not an executable" >&2; usage; }
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=("")
read -ra delays <<<"${DELAYS:-10 50}"
read -ra agents <<<"${AGENTS:-snmpd snmpsim}"
read -ra reps <<<"${THEIRS:-10 50}"
rounds=${ROUNDS:-1}
objects=${OBJECTS:-20000}
limit=${WALK_LIMIT:-1800}
for n in "${delays[@]}"; do
  [[ "$n" =~ ^(0|[1-9][0-9]*)$ ]] || { echo "$me: DELAYS: $n is not a whole number of ms" >&2; usage; }
done
for n in "${reps[@]}" "$rounds" "$objects" "$limit"; do
  is_count "$n" || { echo "$me: $n is not a whole number above 0" >&2; usage; }
done
[ ${#delays[@]} -gt 0 ] && [ ${#agents[@]} -gt 0 ] || usage
for a in "${agents[@]}"; do
  [ "$a" = snmpd ] || [ "$a" = snmpsim ] || { echo "$me: AGENTS: $a is neither snmpd nor snmpsim" >&2; usage; }
done
[ "$objects" -ge 100 ] || { echo "$me: OBJECTS must be at least 100" >&2; usage; }
[[ "${NETNS_PREFIX:-wanbench}" =~ ^[a-z][a-z0-9]{0,15}$ ]] || { echo "$me: NETNS_PREFIX: a-z and 0-9, at most 16" >&2; usage; }
here=$(cd "$(dirname "$0")" && pwd)

# ---------------------------------------------------------------- what it needs

[ "$(id -u)" = 0 ] || die "run it as root: it makes network namespaces and tap devices"
missing=()
need() {  # command, Debian package
  command -v "$1" >/dev/null 2>&1 || missing+=("$1 (package $2)")
}
need ip iproute2
need vde_switch vde-switch
need wirefilter vde-wirefilter
need snmpd snmpd
need snmpget snmp
need snmpbulkwalk snmp
need /usr/bin/python3 python3
need timeout coreutils
[[ " ${agents[*]} " != *" snmpsim "* ]] || need /usr/bin/snmpsimd snmpsim
if [ ${#missing[@]} -gt 0 ]; then
  printf '%s: missing: %s\n' "$me" "${missing[*]}" >&2
  echo "$me: scripts/deps.sh installs them all" >&2
  exit 1
fi
[ -c /dev/net/tun ] || die "/dev/net/tun is missing: this kernel or container has no tap devices"

# ---------------------------------------------------------------- clean-up

prefix=${NETNS_PREFIX:-wanbench}
near=$prefix-$$-near
far=$prefix-$$-far
near_ip=198.18.0.1
far_ip=198.18.0.2
community=wanbench
work=$(mktemp -d "${TMPDIR:-/tmp}/wanbench.XXXXXX")
chmod 755 "$work"  # snmpsimd reads its recording as nobody

has_namespace() { ip netns list | awk '{ print $1 }' | grep -qxF "$1"; }

# Ends every process inside namespace $1: they are all this run's.
end_processes_in() {
  local pids
  pids=$(ip netns pids "$1" 2>/dev/null || true)
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null || true
  for _ in $(seq 50); do
    pids=$(ip netns pids "$1" 2>/dev/null || true)
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  # shellcheck disable=SC2086
  kill -9 $pids 2>/dev/null || true
  sleep 0.2
}

cleaned=0
cleanup() {
  [ "$cleaned" = 0 ] || return 0
  cleaned=1
  trap '' INT TERM
  set +e
  for ns in "$near" "$far"; do
    if has_namespace "$ns"; then
      end_processes_in "$ns"
      ip -n "$ns" tuntap del dev wan0 mode tap 2>/dev/null
      ip netns del "$ns"
    fi
  done
  wait 2>/dev/null
  if [ "${KEEP:-0}" = 1 ]; then echo "$me: kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a command in the background and waits for it, so that Ctrl+C and
# SIGTERM reach the trap at once and not only when a long walk has ended.
run() {
  "$@" &
  wait $!
}

# ---------------------------------------------------------------- the link

others=$(ip netns list | awk -v p="$prefix-" 'index($1, p) == 1 { print $1 }')
[ -z "$others" ] || echo "$me: note: namespaces of another run exist: $(echo "$others" | tr "\n" " ")(ip netns del NAME removes one)" >&2

ip netns add "$near"
ip netns add "$far"
for ns in "$near" "$far"; do
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  ip -n "$ns" link set lo up
  # Persistent, so that the addresses stay while wirefilter is restarted.
  ip -n "$ns" tuntap add dev wan0 mode tap
  ip -n "$ns" link set wan0 up
done
ip -n "$near" addr add "$near_ip/30" dev wan0
ip -n "$far" addr add "$far_ip/30" dev wan0
mac_of() { ip -n "$1" -br link show dev wan0 | awk '{ print $3 }'; }
ip -n "$near" neigh replace "$far_ip" lladdr "$(mac_of "$far")" dev wan0 nud permanent
ip -n "$far" neigh replace "$near_ip" lladdr "$(mac_of "$near")" dev wan0 nud permanent

ip netns exec "$near" vde_switch --daemon --hub --tap wan0 --sock "$work/switch" \
  --pidfile "$work/switch.pid" </dev/null >"$work/switch.log" 2>&1 ||
  { cat "$work/switch.log" >&2; die "vde_switch did not start"; }

wire_pid=""
start_wire() {  # delay in ms each way
  if [ -n "$wire_pid" ]; then
    kill "$wire_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$wire_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$wire_pid" 2>/dev/null || true
  fi
  rm -f "$work/wire.pid"
  ip netns exec "$far" wirefilter --daemon --pidfile "$work/wire.pid" -v "$work/switch:tap://wan0" \
    -d "$1" </dev/null >>"$work/wire.log" 2>&1 || { cat "$work/wire.log" >&2; die "wirefilter did not start"; }
  for _ in $(seq 50); do [ -s "$work/wire.pid" ] && break; sleep 0.1; done
  wire_pid=$(cat "$work/wire.pid")
}

ip netns exec "$far" /usr/bin/python3 "$here/rtt.py" serve "$far_ip" 7 </dev/null >"$work/echo.log" 2>&1 &
rtt=""
measure_rtt() {  # delay; sets rtt to "min median max" (ms)
  local expected=$((2 * $1))
  rtt=""
  for _ in 1 2 3; do
    rtt=$(ip netns exec "$near" /usr/bin/python3 "$here/rtt.py" probe "$far_ip" 7 20 2>/dev/null) && break
    rtt=""
    sleep 1
  done
  [ -n "$rtt" ] || die "no round trip through the link at $1 ms (see $work/wire.log with KEEP=1)"
  awk -v r="$rtt" -v e="$expected" 'BEGIN { split(r, t, " "); exit !(t[1] >= e - 0.5) }' ||
    die "the link is not delayed: round trip $rtt ms, expected at least $expected ms"
}

# ---------------------------------------------------------------- the agents

start_wire "${delays[0]}"
measure_rtt "${delays[0]}"

wait_agent() {  # port, name, log
  for _ in $(seq 180); do
    if ip netns exec "$near" env MIBS= snmpget -v2c -c "$community" -t 1 -r 0 "$far_ip:$1" \
      .1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.2
  done
  tail -n 20 "$3" >&2
  die "$2 did not answer on $far_ip:$1"
}

declare -A port
if [[ " ${agents[*]} " == *" snmpd "* ]]; then
  mkdir -p "$work/snmpd"
  cat >"$work/snmpd/snmpd.conf" <<EOF
# written by wan_bench.sh; snmpd runs with -C so nothing else is read
sysDescr wan_bench.sh agent
sysLocation the far end of a delayed link
dontLogTCPWrappersConnects yes
rocommunity $community $near_ip
EOF
  ip netns exec "$far" env MIBS= SNMP_PERSISTENT_DIR="$work/snmpd" SNMPCONFPATH="$work/snmpd" \
    snmpd -f -C -I -smux -c "$work/snmpd/snmpd.conf" -Lf "$work/snmpd/snmpd.log" \
    --persistentDir="$work/snmpd" "udp:$far_ip:161" </dev/null >/dev/null 2>&1 &
  port[snmpd]=161
  wait_agent 161 snmpd "$work/snmpd/snmpd.log"
fi
if [[ " ${agents[*]} " == *" snmpsim "* ]]; then
  mkdir -p "$work/snmpsim/data" "$work/snmpsim/cache"
  recorded=$(/usr/bin/python3 "$here/make_recording.py" --objects "$objects" "$work/snmpsim/data/$community.snmprec")
  cut -d'|' -f1 "$work/snmpsim/data/$community.snmprec" >"$work/snmpsim/objects"
  chmod 755 "$work/snmpsim/data"
  chmod 644 "$work/snmpsim/data/$community.snmprec"
  chown nobody:nogroup "$work/snmpsim/cache"
  ip netns exec "$far" /usr/bin/python3 /usr/bin/snmpsimd --data-dir="$work/snmpsim/data" \
    --cache-dir="$work/snmpsim/cache" --agent-udpv4-endpoint="$far_ip:1161" \
    --process-user=nobody --process-group=nogroup </dev/null >"$work/snmpsim/snmpsim.log" 2>&1 &
  port[snmpsim]=1161
  wait_agent 1161 snmpsimd "$work/snmpsim/snmpsim.log"
fi

# ---------------------------------------------------------------- the commands

nv=${#variants[@]}
ncmd=$((nv + ${#reps[@]}))
label() {
  if [ "$1" -lt "$nv" ]; then
    if [ -n "${variants[$1]// /}" ]; then echo "ours ${variants[$1]}"; else echo "ours"; fi
  else
    echo "snmpbulkwalk -Cr${reps[$1 - nv]}"
  fi
}
cmd=()
build_cmd() {  # index, agent
  local extra=()
  if [ "$1" -lt "$nv" ]; then
    read -ra extra <<<"${variants[$1]}"
    cmd=(env SNMP_COMMUNITY="$community" "$cli" --port "${port[$2]}" "${extra[@]}" "$far_ip")
  else
    cmd=(env MIBS= snmpbulkwalk -v2c -c "$community" -Cr"${reps[$1 - nv]}" -On "$far_ip:${port[$2]}" .1)
  fi
}

# "requests replies bytes-sent bytes-received" so far in the near namespace
counters() {
  ip netns exec "$near" awk '
    $1 == "Udp:" || $1 == "IpExt:" {
      if (!($1 in head)) { head[$1] = $0; next }
      n = split(head[$1], h)
      for (k = 2; k <= n; k++) v[$1 h[k]] = $k
    }
    END { print v["Udp:OutDatagrams"], v["Udp:InDatagrams"], v["IpExt:OutOctets"], v["IpExt:InOctets"] }
  ' /proc/net/snmp /proc/net/netstat
}

objects_of() {  # index, output -> the OIDs, one a line, in the order printed
  if [ "$1" -lt "$nv" ]; then
    awk '/^Oid = / { print $3 }' "$2"
  else
    awk '/^\.[0-9][0-9.]* = / && !/ = No more variables left in this MIB View/ { print substr($1, 2) }' "$2"
  fi
}

# Ours' lines that must not depend on how the walk was made: all from the
# first binding on, less the count of requests.
lines_of() {
  awk '/^Oid = / { seen = 1 } seen && !/^Total # of Requests = /' "$1"
}

# snmpd's live tables, whose rows come and go while it runs: the machine's
# processes (hrSWRunTable, hrSWRunPerfTable) and processors (hrProcessorTable).
# Their objects are compared apart from the rest.
live_tables='^1\.3\.6\.1\.2\.1\.25\.(4\.2|5\.1|3\.3)\.'
split_live() {  # objects file -> FILE.live and FILE.rest
  [ -f "$1.rest" ] && return 0
  grep -E "$live_tables" "$1" >"$1.live" || true
  grep -vE "$live_tables" "$1" >"$1.rest" || true
}

differ() {  # a b -> 0 when equal, else the number of objects only in one (or "order")
  if cmp -s "$1" "$2"; then echo 0; return; fi
  local n
  n=$(LC_ALL=C comm -3 <(LC_ALL=C sort "$1") <(LC_ALL=C sort "$2") | wc -l)
  if [ "$n" = 0 ]; then echo order; else echo "$n"; fi
}

median() {  # file column
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.10g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

mkdir -p "$work/out" "$work/rec"
failed=0
declare -A ours_lines  # agent -> the first lines of ours, which every later walk of static data must repeat

walk_once() {  # agent, delay, round, index; appends a record to $work/rec/AGENT-DELAY-INDEX
  local agent=$1 delay=$2 round=$3 i=$4
  local out="$work/out/$agent-$delay-$round-$i"
  build_cmd "$i" "$agent"
  local before after t0 t1 rc=0 watcher most="-" mean="-"
  # The requests in flight, seen on the near tap.
  ip netns exec "$near" /usr/bin/python3 "$here/inflight.py" wan0 "$far_ip" >"$out.inflight" 2>"$out.inflight.err" &
  watcher=$!
  for _ in $(seq 100); do grep -q READY "$out.inflight" 2>/dev/null && break; sleep 0.05; done
  read -ra before <<<"$(counters)"
  t0=$EPOCHREALTIME
  run ip netns exec "$near" timeout -k 5 "$limit" "${cmd[@]}" >"$out.txt" 2>"$out.err" || rc=$?
  t1=$EPOCHREALTIME
  read -ra after <<<"$(counters)"
  kill -TERM "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  if [ "$(wc -l <"$out.inflight")" -ge 2 ]; then read -r most mean <<<"$(tail -n 1 "$out.inflight")"; fi
  objects_of "$i" "$out.txt" >"$out.objects"
  local wall
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')

  # the objects against the reference, ours' lines against ours' first
  local list="-" lines="-" ref=""
  if [ "$agent" = snmpsim ]; then
    ref="$work/snmpsim/objects"
  else
    [ -n "$snmpd_ref" ] || [ "$i" -lt "$nv" ] || snmpd_ref="$out.objects"
    ref=$snmpd_ref
  fi
  local live="-"
  if [ -n "$ref" ] && [ "$ref" != "$out.objects" ]; then
    if [ "$agent" = snmpd ]; then
      split_live "$ref"
      split_live "$out.objects"
      list=$(differ "$ref.rest" "$out.objects.rest")
      live=$(differ "$ref.live" "$out.objects.live")
    else
      list=$(differ "$ref" "$out.objects")
    fi
  fi
  if [ "$i" -lt "$nv" ] && [ "$agent" = snmpsim ]; then
    lines_of "$out.txt" >"$out.lines"
    if [ -z "${ours_lines[$agent]:-}" ]; then
      ours_lines[$agent]="$out.lines"
      lines=0
    else
      cmp -s "${ours_lines[$agent]}" "$out.lines" && lines=0 ||
        lines=$(LC_ALL=C diff "${ours_lines[$agent]}" "$out.lines" | grep -c '^[<>]' || true)
    fi
  fi
  echo "$wall $((after[0] - before[0])) $((after[1] - before[1])) $((after[2] - before[2])) $((after[3] - before[3])) $(wc -l <"$out.objects") $rc $list $lines $live $most $mean" \
    >>"$work/rec/$agent-$delay-$i"
  printf '%s: %s at %s ms, round %s, %s: %s s, %s requests, %s objects%s\n' "$me" "$agent" "$delay" "$round" \
    "$(label "$i")" "$wall" "$((after[0] - before[0]))" "$(wc -l <"$out.objects")" \
    "$([ "$rc" = 0 ] || echo ", exit status $rc")" >&2
  if [ "$rc" != 0 ]; then
    failed=1
    echo "$me: $(label "$i") on $agent at $delay ms failed: $(head -n 2 "$out.err" | tr "\n" " ")" >&2
  fi
  if [ "$agent" = snmpsim ] && [ "$list$lines" != 00 ] && [ "$list$lines" != -0 ] && [ "$list$lines" != 0- ]; then
    failed=1
    echo "$me: CHECK FAILED: $(label "$i") on snmpsim at $delay ms, round $round: objects $list, lines $lines" >&2
  fi
}

worst() {  # record file, column -> "equal", "-", or the largest difference seen
  awk -v c="$2" '
    { v = $c; if (v == "-") { dash = 1; next } if (v == "order") { order = 1; next } if (v + 0 > m) m = v + 0 }
    END { if (m > 0) print m " differ"; else if (order) print "other order"; else if (dash) print "-"; else print "equal" }
  ' "$1"
}

report() {  # agent, delay, rtt
  local agent=$1 delay=$2
  local title
  if [ "$agent" = snmpd ]; then title="snmpd, its whole MIB"; else title="snmpsimd, a recording of $recorded objects"; fi
  echo
  read -r rmin rmed rmax <<<"$3"
  echo "### $title, $delay ms each way (round trip $rmed ms, $rmin to $rmax), $rounds round(s)"
  echo
  local head="| command | wall (median) |" rule="|---|---|"
  for r in "${reps[@]}"; do head+=" / -Cr$r |"; rule+="---|"; done
  local against="the recording"
  [ "$agent" = snmpsim ] || against="snmpbulkwalk -Cr${reps[0]}"
  echo "$head requests | replies | in flight (most, mean) | bytes sent | bytes received | objects | objects against $against | ours' lines |"
  echo "$rule---|---|---|---|---|---|---|---|"
  local i f row
  for ((i = 0; i < ncmd; i++)); do
    f="$work/rec/$agent-$delay-$i"
    local w
    w=$(median "$f" 1)
    row="| $(label "$i") | $w s |"
    for ((j = 0; j < ${#reps[@]}; j++)); do
      row+=" $(ratio "$w" "$(median "$work/rec/$agent-$delay-$((nv + j))" 1)") |"
    done
    local status=""
    awk '$7 != 0 { bad = 1 } END { exit !bad }' "$f" && status=" (a walk failed)"
    row+=" $(median "$f" 2) | $(median "$f" 3) | $(awk '{ if ($11 > m) m = $11 } END { print m + 0 }' "$f"), $(median "$f" 12) |"
    row+=" $(median "$f" 4) | $(median "$f" 5) | $(median "$f" 6)$status |"
    if [ "$agent" = snmpd ] && [ "$i" -eq "$nv" ]; then
      row+=" (the reference) |"
    elif [ "$agent" = snmpd ]; then
      row+=" $(worst "$f" 8), live tables: $(worst "$f" 10) |"
    else
      row+=" $(worst "$f" 8) |"
    fi
    row+=" $(worst "$f" 9) |"
    echo "$row"
  done
}

# ---------------------------------------------------------------- the run

echo "wan_bench.sh: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(load)"
echo "ours:   $cli ($("$cli" --version 2>/dev/null | head -n 1))"
echo "theirs: $(snmpbulkwalk -V 2>&1 | head -n 1) ($(command -v snmpbulkwalk))"
echo "link:   $near_ip (namespace $near) = vde_switch --hub = wirefilter -d MS = $far_ip (namespace $far)"

first=1
for delay in "${delays[@]}"; do
  if [ "$first" = 1 ]; then first=0; else start_wire "$delay"; measure_rtt "$delay"; fi
  echo "$me: link at $delay ms each way: round trip min/median/max $rtt ms" >&2
  link_rtt=$rtt
  for agent in "${agents[@]}"; do
    for ((round = 1; round <= rounds; round++)); do
      snmpd_ref=""
      for ((i = 0; i < ncmd; i++)); do
        # snmpbulkwalk first: on snmpd its first walk is the round's reference.
        walk_once "$agent" "$delay" "$round" $(((i + nv) % ncmd))
      done
    done
    report "$agent" "$delay" "$link_rtt"
  done
done
echo
echo "load average at the end: $(load)"
exit "$failed"
