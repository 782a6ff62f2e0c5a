#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest:
# first the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tests of the threaded parts (the shell with its scan worker, the
# scanner, the work pool) under ThreadSanitizer, then the whole suite (unit, widget, end-to-end, package) on the Release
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

# Only the binaries with threads in them, so this stays a short step.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBYTEMOSAIC_SANITIZE_THREAD=ON -DBYTEMOSAIC_WERROR=ON -DBYTEMOSAIC_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target app_tests scan_tests core_tests
# Without address randomisation: g++ 12's ThreadSanitizer cannot place its
# shadow memory on kernels that randomise more address bits than it knows.
tsan=(setarch "$(uname -m)" -R)
"${tsan[@]}" build-tsan/tests/app_tests
"${tsan[@]}" build-tsan/tests/scan_tests
"${tsan[@]}" build-tsan/tests/core_tests --gtest_filter='WorkPool*'

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBYTEMOSAIC_WERROR=ON
# clang-tidy needs only the configured build's compile_commands.json.
scripts/check_tidy.sh build "$jobs"
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs"
