#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy (and tests/.clang-tidy) over
# every C++ source of the project that the given build compiles, and fails
# on any finding.
#
#   scripts/check_tidy.sh [BUILD_DIR] [JOBS]
#
# The build folder must have been configured (it holds compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}

database=$build/compile_commands.json
if [ ! -f "$database" ]; then
  echo "check_tidy: no $database; configure the build first" >&2
  exit 2
fi

root=$(pwd)
mapfile -t compiled < <(grep -o '"file": *"[^"]*"' "$database" | sed 's/^"file": *"//; s/"$//' | sort -u)
files=()
for file in "${compiled[@]}"; do
  relative=${file#"$root"/}
  # Only our own sources: generated files and anything outside the tree stay out.
  [ "$relative" != "$file" ] || continue
  git ls-files --error-unmatch "$relative" >/dev/null 2>&1 || continue
  files+=("$relative")
done

# g++'s warning options that clang does not know would each raise a finding.
common=(-p "$build" --quiet --extra-arg=-Wno-unknown-warning-option)
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 2 clang-tidy "${common[@]}" || status=1
if [ "$status" -ne 0 ]; then
  echo "check_tidy: clang-tidy has findings (see above)" >&2
fi
exit "$status"
