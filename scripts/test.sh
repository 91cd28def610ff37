#!/usr/bin/env bash
# Installs what is missing, builds everything, fuzzes the readers of stored data for
# a bounded time, runs the engine's tests in a thread-sanitizer build, every test
# with ctest under Xvfb, and then each test program whole, its cases in shuffled order
# (tests/run-shuffled.sh). Each test case, each whole program and the fuzz run have a
# temporary home of their own (tests/run-isolated.sh).
# VELMORA_FUZZ_SECONDS sets the fuzzing time (default 60; 0 skips it); VELMORA_TSAN=0
# skips the thread-sanitizer pass; VELMORA_SHUFFLE_SEED repeats a shuffled order
# (1-99999; the seed of every run is printed).
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$top/build}"
jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 4)}"

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

# Fuzzing: a second build with clang's libFuzzer and the address and undefined
# behaviour sanitizers, seeded with the stored fixtures (among them kits whose every
# number is NaN or infinite) and a dictionary of such numbers. A finding is written to
# $fuzz_build/findings/ and fails the run, after the tests have run too.
fuzz_status=0
fuzz_seconds="${VELMORA_FUZZ_SECONDS:-60}"

if [ "$fuzz_seconds" -gt 0 ]; then
  fuzz_build="${VELMORA_FUZZ_BUILD_DIR:-$build-fuzz}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
  CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
  cmake --build "$fuzz_build" -j "$jobs" --target state_fuzzer

  corpus="$(mktemp -d "${TMPDIR:-/tmp}/velmora-corpus.XXXXXX")"
  mkdir -p "$fuzz_build/findings"
  echo "test.sh: fuzzing the state and file readers for ${fuzz_seconds} s (log: $fuzz_build/fuzz.log)"
  "$top/tests/run-isolated.sh" "$fuzz_build/fuzz/state_fuzzer" \
    -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 -dict="$top/fuzz/state.dict" \
    -artifact_prefix="$fuzz_build/findings/" "$corpus" "$top/tests/data/state" \
    > "$fuzz_build/fuzz.log" 2>&1 || fuzz_status=$?
  rm -rf "$corpus"

  if [ "$fuzz_status" -ne 0 ]; then
    tail -n 60 "$fuzz_build/fuzz.log" >&2
    echo "test.sh: fuzzing found a fault (exit $fuzz_status); the input is in $fuzz_build/findings/" >&2
  else
    grep -E "^Done|^stat::number_of_executed_units" "$fuzz_build/fuzz.log" || true
  fi
fi

# Thread sanitizer: a build of its own of the library (with the framework's modules)
# and the engine's test programs, which open no window; only test programs are built,
# so the LV2 helper never runs. libtorch is not instrumented: tests/tsan.supp names its
# libraries and nothing else. Any report fails the test that made it.
tsan_status=0

if [ "${VELMORA_TSAN:-1}" != 0 ]; then
  tsan_build="${VELMORA_TSAN_BUILD_DIR:-$build-tsan}"
  tsan_options="suppressions=$top/tests/tsan.supp second_deadlock_stack=1"
  VELMORA_BUILD_DIR="$tsan_build" TSAN_OPTIONS="$tsan_options" \
    VELMORA_CMAKE_ARGS="-DVELMORA_SANITIZE_THREADS=ON -DVELMORA_BUILD_BENCH=OFF" \
    "$top/scripts/build.sh" velmora_engine_tests
  echo "test.sh: running the engine's tests with the thread sanitizer"
  TSAN_OPTIONS="$tsan_options" ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" || tsan_status=$?
fi

test_status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" || test_status=$?

# Each program whole, in one process: what a case leaves behind reaches the next.
shuffle_status=0
# RANDOM gives 15 bits: two of them reach every seed of 1-99999.
shuffle_seed="${VELMORA_SHUFFLE_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}"
echo "test.sh: running each test program whole in shuffled order, seed $shuffle_seed (VELMORA_SHUFFLE_SEED=$shuffle_seed repeats it)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$top/tests/run-shuffled.sh" "$build" "$shuffle_seed" "$jobs" || shuffle_status=$?

if [ "$tsan_status" -ne 0 ]; then
  echo "test.sh: the thread-sanitizer pass failed (a test failed or a race was reported)" >&2
fi

if [ "$shuffle_status" -ne 0 ]; then
  echo "test.sh: the shuffled whole-program pass failed with seed $shuffle_seed; repeat it with VELMORA_SHUFFLE_SEED=$shuffle_seed" >&2
fi

for status in "$test_status" "$shuffle_status" "$tsan_status" "$fuzz_status"; do
  [ "$status" -eq 0 ] || exit "$status"
done
