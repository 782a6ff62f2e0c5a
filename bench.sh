#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in Release (in build-bench/, apart from any
# development build), runs them and prints each speed goal as the ratio it is
# stated in, beside its goal. Extra arguments go to the benchmark programs,
# e.g.
#   ./bench.sh --benchmark_filter=Render
# Nothing here fails on a missed goal: a benchmark reports, it does not test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BYTEMOSAIC_BENCH_DIR:-$root/build-bench}"

# The bench preset of CMakePresets.json, into BYTEMOSAIC_BENCH_DIR when set.
(cd "$root" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" --target bytemosaic_bench bytemosaic_window_bench -j6

# Medians of several runs, interleaved in random order, so neither one
# disturbed run nor a neighbour's load in one stretch of time decides a ratio
# (the machine may be shared).
json="$build/bench.json"
window_json="$build/window_bench.json"
"$build/bin/bytemosaic_bench" \
  --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json "$@"
# The start-up times and the idle share, in a real window under a private
# Xvfb.
"$build/bin/bytemosaic_window_bench" \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$window_json" --benchmark_out_format=json "$@" || echo "the window benchmarks did not run"

# Google Benchmark writes one key per line; take the median real time of each
# benchmark in nanoseconds, then divide as the goals are stated.
awk '
  function unquote(line) { sub(/^[^:]*: *"/, "", line); sub(/".*$/, "", line); return line }
  function number(line) { sub(/^[^:]*: */, "", line); sub(/,.*$/, "", line); return line + 0 }
  /"run_name":/       { run = unquote($0); sub(/\/real_time$/, "", run); sub(/\/iterations:[0-9]+/, "", run); sub(/\/manual_time$/, "", run); aggregate = "" }
  /"aggregate_name":/ { aggregate = unquote($0) }
  /"real_time":/      { time = number($0) }
  /"core_percent":/   { if (aggregate == "median") percent[run] = number($0) }
  /"label":/          { label[run] = unquote($0) }
  /"time_unit":/ {
    unit = unquote($0)
    scale = unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1
    if (aggregate == "median") median[run] = time * scale
    timed = aggregate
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
      printf "%-28s / %-26s      n/a  (goal <= %.2f)\n", what, base, limit
      return
    }
    ratio = median[what] / median[base]
    verdict = ratio <= limit ? "met" : "MISSED"
    printf "%-28s / %-26s %8.2f  (goal <= %.2f, %s)\n", what, base, ratio, limit, verdict
  }
  # A ratio shown for comparison only.
  function compare(what, base) {
    if (!(what in median) || !(base in median) || median[base] == 0) {
      printf "%-28s / %-26s      n/a  (no goal)\n", what, base
      return
    }
    printf "%-28s / %-26s %8.2f  (no goal)\n", what, base, median[what] / median[base]
  }
  function share(what, limit,    verdict) {
    if (!(what in percent)) {
      printf "%-55s      n/a  (goal < %.1f%% of a core)\n", what, limit
      return
    }
    verdict = percent[what] < limit ? "met" : "MISSED"
    printf "%-55s %7.2f%%  (goal < %.1f%% of a core, %s)\n", what, percent[what], limit, verdict
    if (what in label) printf "  (%s)\n", label[what]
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
  # How many times the work `copies` threads do at once in `what` runs
  # faster than one copy of it in `base`.
  function scaling(what, base, copies,    ratio) {
    if (!(what in median) || !(base in median) || median[what] == 0) {
      printf "%d x %-20s / %-19s      n/a  (the machine'"'"'s own scaling)\n", copies, base, what
      return
    }
    ratio = copies * median[base] / median[what]
    printf "%d x %-20s / %-19s %8.2f  (the machine'"'"'s own scaling, no goal)\n", copies, base, what, ratio
  }
  END {
    print ""
    print "Ratios of medians:"
    # With AVX2 where the processor has it, and the plain x86-64 (SSE2)
    # variant the same binary falls back to elsewhere.
    goal("BM_RenderScreenMono/avx2", "BM_MemsetFrame", 1.25)
    goal("BM_RenderScreenColor/avx2", "BM_MemsetFrame", 1.25)
    goal("BM_RenderSpriteFill/avx2", "BM_MemsetFrame", 1.25)
    goal("BM_RenderScreenMono/sse2", "BM_MemsetFrame", 1.6)
    goal("BM_RenderScreenColor/sse2", "BM_MemsetFrame", 1.6)
    goal("BM_RenderSpriteFill/sse2", "BM_MemsetFrame", 1.6)
    goal("BM_RenderSpriteSheet", "BM_MemsetFrame", 2.5)
    goal("BM_RenderSpriteMasked", "BM_MemsetFrame", 2.5)
    goal("BM_LoadCurrentFile", "BM_ReadFileFloor", 1.5)
    goal("BM_RipFolder/1", "BM_ScanTapeBytes", 1.5)
    # Stated for a machine with 8 or more cores; fewer cannot meet it.
    speedup("BM_RipFolder/8", "BM_RipFolder/1", 5.0)
    # Both against read() of the same tapes in the same run, with no goal:
    # a floor of our own making may move, this one does not.
    compare("BM_ScanTapeBytes", "BM_ReadTapeFiles")
    compare("BM_RipFolder/1", "BM_ReadTapeFiles")
    # What eight cores of this machine give eight copies of the scan, for
    # comparison: the rip cannot scale better than the work it mostly is.
    scaling("BM_ScanTapeBytesCopies/8", "BM_ScanTapeBytes", 8)
    goal("BM_StartToFirstPicture", "BM_StartToFirstPictureBare", 1.25)
    print ""
    print "Idle, a file shown, its folder and the parent changing ten times a second:"
    share("BM_IdleUnderFolderChurn", 0.3)
    print ""
    print "Speeds (medians):"
    rate("BM_ScanFile", 1.2)
    rate("BM_ScanFileParallel/8", 3.0)
    # The same mix at the size the packed search still covers, with it.
    rate("BM_ScanFilePacked", 1.0)
    rate("BM_ScanFilePackedParallel/8", 3.0)
    print ""
    print "Real-shaped files (screens, tapes, snapshots, fonts):"
    goal("BM_ScanCollection", "BM_ReadCollection", 4.0)
    # The placement costs less than the scan it follows: scan and placement
    # less than twice the scan alone.
    goal("BM_ScanCollection", "BM_ScoreCollection", 2.0)
    speedup("BM_ScanFileParallel/8", "BM_ScanFile", 5.5)
    # Half the 220 screen files of the collection are timed, on one
    # thread, so real time is CPU time.
    if ("BM_ScanScreenFiles" in median) {
      each = median["BM_ScanScreenFiles"] / 110 / 1e6
      printf "%-55s %8.3f  (ms, goal <= 0.100, %s)\n", "BM_ScanScreenFiles per 6912-byte file", each, each <= 0.1 ? "met" : "MISSED"
    }
  }
' "$json" "$window_json"
