#!/bin/sh
# Builds the SNMPv3 message fuzz target with clang in BUILD_DIR and runs it for
# SECONDS (default 10) over a scratch copy of corpus/v3. Fails on any crash,
# sanitizer report or leak.
#   fuzz/v3_run_fuzz.sh BUILD_DIR [SECONDS]
set -eu
build="$1"
seconds="${2:-10}"
here=$(cd "$(dirname "$0")" && pwd)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target v3_message_fuzz -j2

work=$(mktemp -d "${TMPDIR:-/tmp}/v3-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/v3/*.bin "$work"/
"$build"/v3_message_fuzz -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build"/ "$work"
