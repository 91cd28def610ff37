#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest under
# Xvfb. Each test case runs in a temporary home of its own (tests/run-isolated.sh).
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$top/build}"
jobs="$(nproc 2>/dev/null || echo 4)"

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
