#!/bin/sh
# Builds the response decoder's fuzz target with clang in BUILD_DIR and runs it
# for SECONDS (default 10) over a scratch copy of the seed corpus. Fails on any
# crash, sanitizer report or leak.
#   fuzz/run_fuzz.sh BUILD_DIR [SECONDS]
set -eu
build="$1"
seconds="${2:-10}"
here=$(cd "$(dirname "$0")" && pwd)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target response_fuzz -j2

work=$(mktemp -d "${TMPDIR:-/tmp}/response-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/v2c/*.bin "$work"/
"$build"/response_fuzz -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build"/ "$work"
