#!/bin/sh
# Runs every test program of a build whole, each in one process and a temporary home
# of its own (run-isolated.sh), its cases in an order shuffled with the given seed.
# ctest gives every case a process of its own, which hides what one case leaves behind
# for the next; here it shows. The programs run side by side, JOBS at a time, under
# the X server the caller provides; the host test loads a staged installation, made
# and removed again by the installation's own ctest cases.
# Usage: run-shuffled.sh BUILD_DIR SEED JOBS
# Exits non-zero when a program failed; its output is in BUILD_DIR/shuffled/NAME.log.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build="$1" seed="$2" jobs="$3"
programs="$build/tests/test-programs.txt"
logs="$build/shuffled"

[ -f "$programs" ] || { echo "run-shuffled.sh: no list of test programs in $programs" >&2; exit 2; }
rm -rf "$logs"
mkdir -p "$logs"

# One program: its whole run, bounded in time so that a hang fails instead of stalling.
run_one='
  program="$1" logs="$2" seed="$3" isolate="$4"
  name=$(basename "$program")
  if timeout 1800 "$isolate" "$program" --gtest_shuffle --gtest_random_seed="$seed" > "$logs/$name.log" 2>&1; then
    echo "  passed  $name"
  else
    echo "  FAILED  $name (exit $?, log: $logs/$name.log)"
    touch "$logs/$name.failed"
  fi
'

staged=0
if grep -q "/PluginHostTest$" "$programs"; then
  if ctest --test-dir "$build" -R '^Installation\.Stage$' > "$logs/stage.log" 2>&1; then
    staged=1
  else
    echo "  FAILED  staging the installation for the host test (log: $logs/stage.log)"
    touch "$logs/stage.failed"
  fi
fi

grep -v '^$' "$programs" | xargs -P "$jobs" -I '{}' sh -c "$run_one" sh '{}' "$logs" "$seed" "$here/run-isolated.sh"

if [ "$staged" -eq 1 ] && ! ctest --test-dir "$build" -R '^Installation\.UninstallLeavesNoFile$' > "$logs/unstage.log" 2>&1; then
  echo "  FAILED  removing the staged installation (log: $logs/unstage.log)"
  touch "$logs/unstage.failed"
fi

failed=$(find "$logs" -name '*.failed' | wc -l)

for marker in "$logs"/*.failed; do
  [ -e "$marker" ] || continue
  log="${marker%.failed}.log"
  echo "---- $(basename "$log") (last lines)"
  grep -E '^\[  FAILED  \]|Failure$' "$log" | head -n 20
  tail -n 30 "$log"
done

[ "$failed" -eq 0 ]
