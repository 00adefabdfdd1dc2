#!/bin/sh
# Builds one fuzz target with clang in BUILD_DIR and runs it for SECONDS
# (default 10) over a scratch copy of its seed corpus (corpus/CORPUS). Fails on
# any crash, sanitizer report or leak.
#   fuzz/run_fuzz.sh BUILD_DIR TARGET CORPUS [SECONDS]
#   fuzz/run_fuzz.sh /tmp/fz response_fuzz v2c 60
#   fuzz/run_fuzz.sh /tmp/fz3 v3_message_fuzz v3 60
set -eu
build="$1"
target="$2"
corpus="$3"
seconds="${4:-10}"
here=$(cd "$(dirname "$0")" && pwd)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "$target" -j2

work=$(mktemp -d "${TMPDIR:-/tmp}/$target-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/"$corpus"/*.bin "$work"/
"$build"/"$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build"/ "$work"
