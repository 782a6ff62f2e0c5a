#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one fuzz target with clang and libFuzzer and runs it for a while on a
# copy of its seed corpus, so the committed corpus only changes when someone
# chooses to add what the run found.
#
#   scripts/fuzz.sh TARGET [SECONDS] [extra libFuzzer flags...]
#   scripts/fuzz.sh settings_reader_fuzz 180 -jobs=4 -workers=4
#
# Each run is held to 1024 MB of resident memory (BYTEMOSAIC_FUZZ_RSS_LIMIT_MB
# sets another figure).
#
# Crashes land in fuzz/corpus-work/TARGET/crashes/; copy a crash into the
# target's corpus folder once it is fixed, and the replay test keeps it fixed.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 TARGET [SECONDS] [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
work=$root/fuzz/corpus-work/$target

# Everything is built with coverage and the sanitizers, so the fuzzer sees
# inside the libraries and not only the target's own source.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBYTEMOSAIC_FUZZ=ON -DBYTEMOSAIC_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target "$target" -j "$(nproc 2>/dev/null || echo 2)"

corpus_file=$build/fuzz-corpora/$target
if [ ! -f "$corpus_file" ]; then
  echo "no fuzz target named $target" >&2
  exit 2
fi
corpus=$(cat "$corpus_file")

mkdir -p "$work/corpus" "$work/crashes"
cp -n "$corpus"/* "$work/corpus/" 2>/dev/null || true

echo "fuzzing $target for $seconds s on $work/corpus"
# A memory limit well below the machine's, so that an input which makes a
# library hoard memory (libspectrum keeps a copy of every tape block, and lost
# a page of every repeated SZX chunk) fails as an out-of-memory finding
# instead of passing slowly. A later -rss_limit_mb among the flags wins.
rss_limit_mb=${BYTEMOSAIC_FUZZ_RSS_LIMIT_MB:-1024}
# With -jobs libFuzzer writes one log per job into the current folder.
cd "$work"
"$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb="$rss_limit_mb" \
  -artifact_prefix="$work/crashes/" "$@" "$work/corpus"
