#!/usr/bin/env bash
# Configures and builds Velmora (and with no target given: tests, tools, benchmarks
# and the machine-wide data) in ./build, or in $VELMORA_BUILD_DIR.
# Usage: scripts/build.sh [cmake --build target ...]; VELMORA_JOBS sets the parallel jobs,
# VELMORA_CMAKE_ARGS adds configuration options (the sanitizer build of scripts/test.sh).
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$top/build}"
jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 4)}"

# Building the LV2 bundle constructs the processor, which creates the user folders:
# keep that, and everything else a build step writes, inside the build tree.
export HOME_FOR_BUILD="$build/build-home"
mkdir -p "$HOME_FOR_BUILD/data" "$HOME_FOR_BUILD/common" "$HOME_FOR_BUILD/config"
export XDG_DATA_HOME="$HOME_FOR_BUILD/data"
export XDG_DATA_DIRS="$HOME_FOR_BUILD/common"
export XDG_CONFIG_HOME="$HOME_FOR_BUILD/config"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"

# shellcheck disable=SC2086 # the extra options are separate words
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release ${VELMORA_CMAKE_ARGS:-}

if [ $# -eq 0 ]; then
  cmake --build "$build" -j "$jobs"
else
  for target in "$@"; do
    cmake --build "$build" -j "$jobs" --target "$target"
  done
fi
