#!/bin/sh
# Builds one fuzz target with clang in BUILD_DIR and runs it for SECONDS
# (default 10) over a scratch copy of its seed corpus (corpus/CORPUS). Fails on
# any crash, hang, sanitizer report or leak.
#   fuzz/run_fuzz.sh BUILD_DIR TARGET CORPUS [SECONDS]
#   fuzz/run_fuzz.sh /tmp/fz response_fuzz v2c 60
#   fuzz/run_fuzz.sh /tmp/fz v3_message_fuzz v3 60
# With FUZZ_CORPUS_OUT=DIR the grown corpus is kept in DIR (created, seeded once).
set -eu
build="$1"
target="$2"
corpus="$3"
seconds="${4:-10}"
here=$(cd "$(dirname "$0")" && pwd)

# What each target reads at most, and how long one input may take before it
# counts as a hang. Datagrams: the largest UDP payload over IPv4.
case "$target" in
  response_fuzz | v3_message_fuzz | v3_plaintext_fuzz) options="-max_len=65507 -timeout=25" ;;
  mib_file_fuzz) options="-max_len=262144 -timeout=10" ;;
  oid_text_fuzz) options="-max_len=2048 -timeout=25" ;;
  table_index_fuzz) options="-max_len=1024 -timeout=25" ;;
  *) options="-timeout=25" ;;
esac

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "$target" -j2

if [ -n "${FUZZ_CORPUS_OUT:-}" ]; then
  work="$FUZZ_CORPUS_OUT"
  if [ ! -d "$work" ]; then
    mkdir -p "$work"
    cp "$here"/corpus/"$corpus"/* "$work"/
  fi
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/$target-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cp "$here"/corpus/"$corpus"/* "$work"/
fi
# shellcheck disable=SC2086
"$build"/"$target" $options -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build"/ "$work"
