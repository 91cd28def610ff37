#!/usr/bin/env bash
# Measures benchmarks before and after a change in one run, on one machine: builds them
# at BEFORE_REV (in a temporary git worktree, with this tree's bench/ sources copied in,
# so that both sides run the same benchmark code) and in the working tree, then runs
# before and after in turn, case by case and round after round, in one temporary home,
# so that the machine's changing load falls on both sides alike. Prints every run, then
# per figure the best of the rounds on each side (noise only ever adds time) and their
# ratio.
#
# Usage: scripts/bench-compare.sh BEFORE_REV [BENCHMARK ...]
#   BENCHMARK       bench_* programs to compare (default: bench_dense_playback). Each
#                   must print its case names with --list and run the cases it is
#                   given by name, and use only what both revisions have.
#   VELMORA_BENCH_ROUNDS  rounds of before and after (default 5)
#   VELMORA_JOBS    parallel build jobs
# The before side builds in build-bench-before/, the after side in ./build (or
# $VELMORA_BUILD_DIR); both build incrementally from one run to the next.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BEFORE_REV [BENCHMARK ...]" >&2
  exit 2
fi

top="$(cd "$(dirname "$0")/.." && pwd)"
before_rev="$(git -C "$top" rev-parse --verify --quiet "$1^{commit}")" || { echo "$0: not a revision: $1" >&2; exit 2; }
shift
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_dense_playback)
rounds="${VELMORA_BENCH_ROUNDS:-5}"

before_root="$top/build-bench-before"
tree="$before_root/tree"
before_build="$before_root/build"
after_build="${VELMORA_BUILD_DIR:-$top/build}"

root=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-compare.XXXXXX")

remove_tree() {
  if [ -e "$tree" ]; then
    git -C "$top" worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"
  fi
  git -C "$top" worktree prune
}

trap 'remove_tree; rm -rf "$root"' EXIT

# --- Build both sides. The worktree lives only as long as its build does.
mkdir -p "$before_root"
remove_tree
git -C "$top" worktree add --detach --quiet "$tree" "$before_rev"
rm -rf "$tree/bench"
cp -r "$top/bench" "$tree/bench"

echo "== building before ($(git -C "$top" rev-parse --short "$before_rev")): ${benches[*]}"
VELMORA_BUILD_DIR="$before_build" VELMORA_CMAKE_ARGS="-DVELMORA_BUILD_TESTS=OFF" \
  "$tree/scripts/build.sh" "${benches[@]}" > "$root/build-before.log" 2>&1 \
  || { tail -n 40 "$root/build-before.log"; echo "$0: the before side did not build" >&2; exit 1; }
remove_tree

echo "== building after (working tree): ${benches[*]}"
VELMORA_BUILD_DIR="$after_build" "$top/scripts/build.sh" "${benches[@]}" > "$root/build-after.log" 2>&1 \
  || { tail -n 40 "$root/build-after.log"; echo "$0: the after side did not build" >&2; exit 1; }

# --- One temporary home for every run, as scripts/bench.sh makes it.
mkdir -p "$root/home" "$root/data" "$root/config" "$root/common/Tarnwick" "$root/runs"
cp -r "$after_build/share/Tarnwick/Velmora" "$root/common/Tarnwick/" 2>/dev/null || true
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_DATA_DIRS="$root/common"

# --- Before and after in turn, one case at a time.
for round in $(seq 1 "$rounds"); do
  for bench in "${benches[@]}"; do
    for name in $("$after_build/bench/$bench" --list); do
      for side in before after; do
        if [ "$side" = before ]; then program="$before_build/bench/$bench"; else program="$after_build/bench/$bench"; fi
        echo "== $bench $name, $side, round $round of $rounds"
        "$program" "$name" | tee -a "$root/runs/$bench.$side.$round"
      done
    done
  done
done

# --- Per figure: the best of the rounds on each side, and after / before. A figure is
# a share of a budget ("... % of ...") or a time in nanoseconds ("... ns").
for bench in "${benches[@]}"; do
  echo
  echo "== $bench: best of $rounds rounds; before $(git -C "$top" rev-parse --short "$before_rev"), after the working tree"
  awk '
    function figure(line,    rest, f) {
      if (match(line, / +-?[0-9.]+ ms +-?[0-9.]+ % of /)) {
        label = substr(line, 1, RSTART - 1); rest = substr(line, RSTART); split(rest, f, " ")
        value = f[3]; unit = "%"; return 1
      }
      if (match(line, / +-?[0-9.]+ ns$/)) {
        label = substr(line, 1, RSTART - 1); rest = substr(line, RSTART); split(rest, f, " ")
        value = f[1]; unit = "ns"; return 1
      }
      return 0
    }
    function best(key,    i, v) {
      v = values[key, 1]
      for (i = 2; i <= count[key]; ++i) if (values[key, i] < v) v = values[key, i]
      return v
    }
    {
      side = FILENAME; sub(/\.[0-9]+$/, "", side); sub(/.*\./, "", side)
      if (! figure($0)) next
      if (! (label in seen)) { seen[label] = 1; order[++labels] = label; units[label] = unit }
      key = side SUBSEP label
      values[key, ++count[key]] = value + 0
    }
    END {
      printf "%-56s %12s %12s %8s\n", "", "before", "after", "ratio"
      for (i = 1; i <= labels; ++i) {
        l = order[i]; b = best("before" SUBSEP l); a = best("after" SUBSEP l)
        ratio = b > 0 ? a / b : 0
        printf "%-56s %10.3f %-2s %9.3f %-2s %7.2fx\n", l, b, units[l], a, units[l], ratio
      }
    }
  ' "$root/runs/$bench".*
done
