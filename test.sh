#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the threaded
# parts (the shell with its scan worker, the scanner, the work pool) under
# ThreadSanitizer, clang-tidy over every source, and the whole suite (unit,
# widget, end-to-end, package) on the Release build. The end-to-end tests
# start their own Xvfb.
#
# The four stages depend on nothing but their own configured build, so they
# run side by side, each into its own log. The Release build and its tests
# keep the normal priority, so the end-to-end tests get the cores they ask
# for. The other three run niced with half the cores each (all of them on
# fewer than four), so they fill the cores the Release stage leaves idle
# (links, end-to-end tests waiting on a window) without taking them from it.
# The logs are printed whole in a fixed order once every stage has ended,
# the Release tests last.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh

jobs=$(nproc)
# What each niced stage may take. On a small machine each takes every core,
# so the last stage left running does not leave one idle.
half=$((jobs < 4 ? jobs : (jobs + 1) / 2))

# The style holds before anything is built.
scripts/check_format.sh

logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"
: >"$logs/steps"

for preset in release asan tsan; do
  cmake --preset "$preset" >"$logs/configure-$preset.log" 2>&1 || {
    cat "$logs/configure-$preset.log"
    exit 1
  }
done

# Without address randomisation: g++ 12's ThreadSanitizer cannot place its
# shadow memory on kernels that randomise more address bits than it knows.
tsan=(setarch "$(uname -m)" -R)

# Runs a step of a stage, its output into the stage's log as before, and
# notes the step's wall and CPU seconds in the table that ends the output,
# so that a slow build or a slow run of tests is seen for what it costs.
Step() {
  local name=$1 status=0
  shift
  local TIMEFORMAT="$name %0R %0U %0S"
  { time "$@" 2>&3 || status=$?; } 3>&2 2>>"$logs/steps"
  return "$status"
}

# Starts one test binary of the ThreadSanitizer build in SHARDS processes
# (googletest's own sharding), so its slowest tests do not run end to end
# after each other. Each shard writes its own log; TsanTests waits for them.
TsanShards() {
  local binary=$1 shards=$2 filter=${3:-*} index
  for ((index = 0; index < shards; ++index)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$index \
      "${tsan[@]}" "build-tsan/tests/$binary" --gtest_filter="$filter" \
      >"$logs/tsan-$binary-$index.log" 2>&1 &
    tsanPids+=($!)
    tsanLogs+=("$logs/tsan-$binary-$index.log")
  done
}

# Every shard of every binary at once, the scanner's first since its
# slowest test is the longest: no binary waits for another's last shard.
# Any failure decides.
TsanTests() {
  local tsanPids=() tsanLogs=() pid status=0
  TsanShards scan_tests 4
  TsanShards app_tests 2
  TsanShards base_tests 1 'WorkPool*'
  for pid in "${tsanPids[@]}"; do
    wait "$pid" || status=1
  done
  cat "${tsanLogs[@]}"
  return "$status"
}

# Each stage runs where errexit does not reach (its status is collected),
# so every step that the next one needs is joined to it with &&.
TidyStage() {
  # clang-tidy needs only the configured build's compile_commands.json.
  Step tidy scripts/check_tidy.sh build "$half"
}

AsanStage() {
  Step asan-build cmake --build --preset asan -j "$half" && Step asan-tests ctest --preset asan -j "$jobs"
}

TsanStage() {
  Step tsan-build cmake --build --preset tsan -j "$half" && Step tsan-tests TsanTests
}

ReleaseStage() {
  Step release-build cmake --build --preset release -j "$jobs" && Step release-tests ctest --preset release -j "$jobs"
}

# Starts STAGE in the background into its log; its exit status, its time in
# seconds and the CPU seconds it and everything it waited for spent (user and
# system, which is what it costs a machine with fewer cores) land beside the
# log.
Start() {
  local stage=$1 niceness=$2
  (
    [ "$niceness" = 0 ] || renice -n "$niceness" -p "$BASHPID" >/dev/null
    start=$SECONDS
    status=0
    TIMEFORMAT='%0U %0S'
    { time "$stage" >"$logs/$stage.log" 2>&1 || status=$?; } 2>"$logs/$stage.cpu"
    echo "$status" >"$logs/$stage.status"
    echo $((SECONDS - start)) >"$logs/$stage.seconds"
  ) &
}

stages=(TidyStage AsanStage TsanStage ReleaseStage)
Start ReleaseStage 0
Start TidyStage 10
Start AsanStage 10
Start TsanStage 10
wait

failed=0
for stage in "${stages[@]}"; do
  echo "==== $stage"
  cat "$logs/$stage.log"
  [ "$(cat "$logs/$stage.status")" = 0 ] || failed=1
done

echo "==== stage times (seconds: wall, side by side; CPU, user + system)"
for stage in "${stages[@]}"; do
  read -r user system <"$logs/$stage.cpu"
  printf '%-14s %5s %6s  %s\n' "$stage" "$(cat "$logs/$stage.seconds")" "$((user + system))" \
    "$([ "$(cat "$logs/$stage.status")" = 0 ] && echo passed || echo FAILED)"
done
echo "==== step times (seconds: wall; CPU, user + system)"
while read -r step wall user system; do
  printf '%-14s %5s %6s\n' "$step" "$wall" "$((user + system))"
done <"$logs/steps"
if [ "$failed" -ne 0 ]; then
  echo "test.sh: a stage failed (see its log above)" >&2
  exit 1
fi
# The Release tests' own summary ends the output.
sed -n '/tests passed, /,$p' "$logs/ReleaseStage.log"
