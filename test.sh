#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest, then
# runs the test suite again under the sanitizers and every fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
jobs="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# with LeakSanitizer: any report fails the run. The window stays out.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON \
  -DKORVEL_GUI=OFF -DKORVEL_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Every fuzz target for 60 seconds on the seeds the test writers make, two at
# a time, built with clang, libFuzzer and both sanitizers.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_SANITIZE=ON -DKORVEL_GUI=OFF -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target korvel-fuzz
fuzz/run.sh build-fuzz 60
