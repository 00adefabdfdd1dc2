#!/usr/bin/env bash
# A walk with --json against the same walk as text: CPU and peak memory.
#
#   bench/json_walk.sh CLI
#
# CLI is a Release build of snmp-browser-cli. The script starts two scripted
# agents (tests/support/agents/scripted_agent.py) on 127.0.0.1 and free ports,
# of 2 000 and 200 000 objects, and walks each with and without --json, in
# turn, RUNS times (default 7) after one warm-up each. It prints the medians of
# CPU (user + system, from the shell's accounting) and of peak resident memory
# (from /usr/bin/time) of each side, and their ratios (json / text). Flat memory
# means the 200 000-object walk peaks where the 2 000-object one does. It
# asserts nothing: look at the load printed at the top and at the end.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/snmp-browser-cli" >&2
  exit 64
fi
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
. "$root/bench/common.sh"
bench_work json-walk

start_scripted() {  # objects -> sets scripted_port
  start_scripted_agent "$1" "$1"
  wait_scripted_agent "$1"
}

# One run: appends "cpu kib lines" to $1.
measure() {
  local record=$1
  shift
  local TIMEFORMAT='%U %S'
  local t
  t=$( { time /usr/bin/time -f '%M' -o "$work/peak" "$@" >"$work/out" 2>/dev/null; } 2>&1 )
  read -r user sys <<<"$t"
  echo "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }') $(tail -n 1 "$work/peak") $(wc -l <"$work/out")" >>"$record"
}

median() {  # file column
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.10g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
start_scripted 2000
small=$scripted_port
start_scripted 200000
large=$scripted_port

for size in small large; do
  port=${!size}
  text=(env SNMP_COMMUNITY=public "$cli" --port "$port" --timeout 5 127.0.0.1)
  json=(env SNMP_COMMUNITY=public "$cli" --port "$port" --timeout 5 --json 127.0.0.1)
  measure "$work/warm" "${text[@]}"
  measure "$work/warm" "${json[@]}"
  for _ in $(seq "$runs"); do
    measure "$work/$size.text" "${text[@]}"
    measure "$work/$size.json" "${json[@]}"
  done
  for side in text json; do
    printf '%-6s %-5s cpu %6.3f s  peak %7s KiB  lines %s\n' "$size" "$side" "$(median "$work/$size.$side" 1)" \
      "$(median "$work/$size.$side" 2)" "$(median "$work/$size.$side" 3)"
  done
  printf '%-6s json/text  cpu %.2f  peak %.2f\n' "$size" \
    "$(awk -v a="$(median "$work/$size.json" 1)" -v b="$(median "$work/$size.text" 1)" 'BEGIN { print a / b }')" \
    "$(awk -v a="$(median "$work/$size.json" 2)" -v b="$(median "$work/$size.text" 2)" 'BEGIN { print a / b }')"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
