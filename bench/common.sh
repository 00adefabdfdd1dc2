# Sourced by the benchmark scripts: their temporary folder and the agents they
# start there, free ports on 127.0.0.1, the scripted agent of the tests.
# Needs root (the source tree) set before it is sourced.

# bench_work NAME: a temporary folder in $work and the list $pids of what the
# script starts; at the exit every one of them is ended and the folder removed
# (KEEP=1 keeps it).
bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  pids=()
  trap bench_cleanup EXIT
}
bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${KEEP:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_scripted_agent NAME OBJECTS [SCENARIO]: the scripted agent with that
# many objects on a free port, which goes to scripted_port; its output in
# $work/scripted-NAME.out (READY once it serves) and .log. Run it in the
# script's own shell, so that the cleanup knows its pid.
start_scripted_agent() {
  scripted_port=$(free_port)
  /usr/bin/python3 "$root/tests/support/agents/scripted_agent.py" --port "$scripted_port" --objects "$2" \
    ${3:+--scenario "$3"} >"$work/scripted-$1.out" 2>"$work/scripted-$1.log" &
  pids+=($!)
}
# wait_scripted_agent NAME: until it serves (at most a minute).
wait_scripted_agent() {
  for _ in $(seq 600); do
    grep -q READY "$work/scripted-$1.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$0: the scripted agent $1 did not start" >&2
  exit 1
}
