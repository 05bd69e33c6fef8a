#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest, then
# runs the test suite again under the sanitizers and every fuzz target briefly,
# and last the Windows build: its test suite and korvel-convert.exe end to end
# under wine. Each stage's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")"
timings=()
stage_start=$SECONDS
stage_done() { timings+=("$(printf '%-36s %5ss' "$1" $((SECONDS - stage_start)))"); stage_start=$SECONDS; }
report_timings() { echo "stage times:"; for t in "${timings[@]}"; do echo "  $t"; done; }
trap report_timings EXIT

tools/setup.sh
stage_done "setup"
jobs="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
stage_done "Linux build"
ctest --test-dir build --output-on-failure -j"$jobs"
# The window driven with real X input on a virtual display, as the Windows
# build is below.
tools/test-window.sh build build/bin/korvel
stage_done "Linux tests"

# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# with LeakSanitizer: any report fails the run. The window stays out.
# Optimised lightly and with line tables only (-O1 -g1): reports still name
# files and lines, and the build, the longest stage, costs less.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DKORVEL_GUI=OFF -DKORVEL_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
stage_done "sanitizer build and tests"

# Every fuzz target for 60 seconds on the seeds the test writers make, two at
# a time, built with clang, libFuzzer and both sanitizers.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_SANITIZE=ON -DKORVEL_GUI=OFF -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target korvel-fuzz
fuzz/run.sh build-fuzz 60
stage_done "fuzz build and runs"

# Windows: korvel.exe, korvel-convert.exe and the library's test suite
# cross-built with MinGW-w64 (the libraries, wxWidgets among them, built from
# Debian's sources once per machine and set of versions, cached outside the
# clone: tools/build-windows-deps.sh), the suite run under wine, then each
# program end to end against the Linux build, the window on a virtual display.
# wine keeps its own prefix beside the build.
export WINEPREFIX="$PWD/build-windows/wine"
tools/setup-windows.sh
tools/build-windows-deps.sh >/dev/null
stage_done "Windows tools and libraries"
./build-windows.sh --tests
stage_done "Windows build"
ctest --test-dir build-windows/build --output-on-failure
stage_done "Windows tests under wine"
tools/test-windows.sh build dist/windows/korvel-convert.exe
stage_done "Windows end to end under wine"
tools/test-window.sh build dist/windows/korvel.exe
stage_done "Windows window under wine"
