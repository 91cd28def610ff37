#!/usr/bin/env bash
# Builds and runs every benchmark in a temporary home with the stand-in model
# container in place. Benchmarks print figures; they assert nothing.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$top/build}"

"$top/scripts/build.sh"

root=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/data" "$root/config" "$root/common/Tarnwick"
cp -r "$build/share/Tarnwick/Velmora" "$root/common/Tarnwick/" 2>/dev/null || true

export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_DATA_DIRS="$root/common"

for bench in "$build"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench"
done
