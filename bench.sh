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
    aggregate = ""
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
  }
' "$json"
