#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench/, apart from any
# development build), runs them and prints each speed goal as the ratio it is
# stated in. Extra arguments go to the benchmark program, e.g.
#   ./bench.sh --benchmark_filter=Render
# Nothing here fails on a missed goal: a benchmark reports, it does not test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BYTEMOSAIC_BENCH_DIR:-$root/build-bench}"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DBYTEMOSAIC_BUILD_TESTS=OFF -DBYTEMOSAIC_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bytemosaic_bench -j8

# Medians of several runs, so one disturbed run does not decide a ratio.
json="$build/bench.json"
"$build/bin/bytemosaic_bench" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json "$@"

# Google Benchmark writes one key per line; take the median real time of each
# benchmark in nanoseconds, then divide as the goals are stated.
awk '
  function unquote(line) { sub(/^[^:]*: *"/, "", line); sub(/".*$/, "", line); return line }
  /"run_name":/       { run = unquote($0); sub(/\/real_time$/, "", run) }
  /"aggregate_name":/ { aggregate = unquote($0) }
  /"real_time":/      { time = $0; sub(/^[^:]*: */, "", time); sub(/,.*$/, "", time) }
  /"time_unit":/ {
    unit = unquote($0)
    scale = unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1
    if (aggregate == "median") median[run] = time * scale
    timed = aggregate
    aggregate = ""
  }
  /"bytes_per_second":/ {
    bytes = $0; sub(/^[^:]*: */, "", bytes); sub(/,.*$/, "", bytes)
    if (timed == "median") speed[run] = bytes
  }
  function rate(what, least,    gbs, verdict) {
    if (!(what in speed)) {
      printf "%-41s      n/a  (goal >= %.1f GB/s)\n", what, least
      return
    }
    gbs = speed[what] / 1e9
    verdict = gbs >= least ? "met" : "MISSED"
    printf "%-41s %8.2f  (GB/s, goal >= %.1f, %s)\n", what, gbs, least, verdict
  }
  function goal(what, base, limit,    ratio, verdict) {
    if (!(what in median) || !(base in median) || median[base] == 0) {
      printf "%-24s / %-16s      n/a  (goal <= %.1f)\n", what, base, limit
      return
    }
    ratio = median[what] / median[base]
    verdict = ratio <= limit ? "met" : "MISSED"
    printf "%-24s / %-16s %8.2f  (goal <= %.1f, %s)\n", what, base, ratio, limit, verdict
  }
  # A speed-up: how many times faster `what` runs than `base`.
  function speedup(what, base, limit,    ratio, verdict) {
    if (!(what in median) || !(base in median) || median[what] == 0) {
      printf "%-24s / %-16s      n/a  (goal >= %.1f)\n", base, what, limit
      return
    }
    ratio = median[base] / median[what]
    verdict = ratio >= limit ? "met" : "MISSED"
    printf "%-24s / %-16s %8.2f  (goal >= %.1f, %s)\n", base, what, ratio, limit, verdict
  }
  END {
    print ""
    print "Ratios of medians:"
    goal("BM_RenderScreenMono", "BM_ClearFrame", 2.0)
    goal("BM_RenderScreenColor", "BM_ClearFrame", 2.0)
    goal("BM_RenderSpriteDefault", "BM_ClearFrame", 2.5)
    goal("BM_RenderSpriteFill", "BM_ClearFrame", 2.5)
    goal("BM_RenderSpriteSheet", "BM_ClearFrame", 2.5)
    goal("BM_RenderSpriteMasked", "BM_ClearFrame", 2.5)
    goal("BM_LoadCurrentFile", "BM_ReadFileFloor", 1.5)
    goal("BM_RipFolder/1", "BM_ScanTapeBytes", 1.5)
    # Stated for a machine with 8 or more cores; fewer cannot meet it.
    speedup("BM_RipFolder/8", "BM_RipFolder/1", 5.0)
    print ""
    print "Speeds (medians):"
    rate("BM_ScanFileParallel/8", 3.0)
  }
' "$json"
