#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
#
# BROWSER_SANITIZE=address ./scripts/test.sh   the same under AddressSanitizer
#                                               and UndefinedBehaviorSanitizer
# BROWSER_SANITIZE=thread ./scripts/test.sh    the same under ThreadSanitizer
# Each in a build folder of its own (build-address, build-thread); any report
# fails the test it came from. The fuzz targets are left out there: they run
# under ASan and UBSan in their own builds anyway.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
sanitize=${BROWSER_SANITIZE:-}
ctest_args=()
if [ -n "$sanitize" ]; then
  build=${BUILD_DIR:-$root/build-$sanitize}
  # Reports end the program with an error, with the stack where it happened.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp}
  ctest_args=(-LE fuzz)
else
  build=${BUILD_DIR:-$root/build}
fi
BUILD_DIR="$build" "$root/scripts/build.sh" -DBROWSER_WERROR=ON -DBROWSER_BUILD_TESTS=ON "-DBROWSER_SANITIZE=$sanitize"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "${ctest_args[@]}"
