#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest:
# first the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the whole suite (unit, widget, end-to-end, package) on the Release
# build. The end-to-end tests start their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh

jobs=$(nproc)

# The style holds before anything is built.
scripts/check_format.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBYTEMOSAIC_SANITIZE=ON -DBYTEMOSAIC_WERROR=ON -DBYTEMOSAIC_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest -L unit --output-on-failure -j "$jobs")

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBYTEMOSAIC_WERROR=ON
# clang-tidy needs only the configured build's compile_commands.json.
scripts/check_tidy.sh build "$jobs"
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs"
