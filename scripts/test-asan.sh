#!/usr/bin/env bash
# Builds everything (the program, the plug-ins, the tools and the tests) with the
# address and undefined-behaviour sanitizers, in a build of its own, and runs every
# test there with ctest under Xvfb. Any report fails the test, or the build step, that
# made it: both sanitizers halt on their first report (undefined-behaviour checks are
# built recoverable, as their suppressions need). Only the framework's own reports are
# let through: tests/ubsan.supp names its FLAC reader's, tests/lsan.supp its LV2
# host's leak. The allocation counter steps aside in this build (the sanitizer owns
# the heap functions): its cases skip, saying so.
# VELMORA_ASAN_BUILD_DIR sets the build folder (default: the main build's, plus -asan).
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_ASAN_BUILD_DIR:-${VELMORA_BUILD_DIR:-$top/build}-asan}"
jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 4)}"

# The build runs instrumented programs too (the LV2 helper loads the bundle, the
# tools write the model container and presets): the same options apply there.
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 check_initialization_order=1 strict_init_order=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$top/tests/ubsan.supp"

"$top/scripts/install-deps.sh"
VELMORA_BUILD_DIR="$build" \
  VELMORA_CMAKE_ARGS="-DVELMORA_SANITIZE_ADDRESS=ON -DVELMORA_BUILD_BENCH=OFF" \
  "$top/scripts/build.sh"

echo "test-asan.sh: running every test with the address and undefined-behaviour sanitizers"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
