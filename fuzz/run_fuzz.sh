#!/bin/sh
# Builds one fuzz target with clang in BUILD_DIR and runs it for SECONDS
# (default 10) over a scratch copy of its seed corpus (corpus/CORPUS). Fails on
# any crash, hang, sanitizer report or leak.
#   fuzz/run_fuzz.sh BUILD_DIR TARGET CORPUS [SECONDS]
#   fuzz/run_fuzz.sh /tmp/fz response_fuzz v2c 60
#   fuzz/run_fuzz.sh /tmp/fz v3_message_fuzz v3 60
# With FUZZ_CORPUS_OUT=DIR the grown corpus is kept in DIR (created, seeded once).
#   fuzz/run_fuzz.sh --build-all BUILD_DIR
# builds every target in BUILD_DIR (the libraries once for all of them); a run
# with FUZZ_PREBUILT=1 then only runs its target (the test suite does so).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
configure() {
  cmake -S "$here" -B "$1" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
if [ "$1" = --build-all ]; then
  configure "$2"
  cmake --build "$2" -j "$(nproc)"
  exit
fi
build="$1"
target="$2"
corpus="$3"
seconds="${4:-10}"

# What each target reads at most, and how long one input may take before it
# counts as a hang. Datagrams: the largest UDP payload over IPv4.
case "$target" in
  response_fuzz | v3_message_fuzz | v3_plaintext_fuzz) options="-max_len=65507 -timeout=25" ;;
  notification_fuzz) options="-max_len=65508 -timeout=25" ;;  # a mode byte, then a datagram
  mib_file_fuzz)
    # One load starts the MIB reader and merges the ~23,000 built-in objects:
    # about a second, many more on a crowded machine, so a hang is anything
    # over two minutes. The per-input leak check would scan the whole heap
    # (the built-in table) after every input: left to the end of the run.
    options="-max_len=262144 -timeout=120 -detect_leaks=0"
    ;;
  mib_records_fuzz) options="-max_len=65536 -timeout=25" ;;
  oid_text_fuzz) options="-max_len=2048 -timeout=25" ;;
  device_address_fuzz) options="-max_len=1024 -timeout=25" ;;
  table_index_fuzz) options="-max_len=1024 -timeout=25" ;;
  snapshot_read_fuzz) options="-max_len=65536 -timeout=25" ;;
  *) options="-timeout=25" ;;
esac

if [ -z "${FUZZ_PREBUILT:-}" ]; then
  configure "$build"
  cmake --build "$build" --target "$target" -j2
fi

# The seeds, and for MIB files also the modules at hand: net-snmp's and the tests' own.
seed() {
  cp "$here"/corpus/"$corpus"/* "$1"/
  if [ "$corpus" = mib ]; then
    for m in /usr/share/snmp/mibs/*.txt "$here"/../tests/mib/data/*/*.txt; do
      if [ -f "$m" ]; then cp "$m" "$1"/; fi
    done
  fi
}
if [ -n "${FUZZ_CORPUS_OUT:-}" ]; then
  work="$FUZZ_CORPUS_OUT"
  if [ ! -d "$work" ]; then
    mkdir -p "$work"
    seed "$work"
  fi
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/$target-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  seed "$work"
fi
# shellcheck disable=SC2086
"$build"/"$target" $options -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build"/ "$work"
