#!/usr/bin/env bash
# Cross-builds korvel-convert for 64-bit Windows: dist/windows/korvel-convert.exe,
# statically linked (no DLL beside it). Installs what is missing, builds the
# libraries Debian ships for Linux only from Debian's source packages (once,
# cached under build-windows/deps), then the same CMake project with the
# MinGW-w64 toolchain file.
#
#   ./build-windows.sh            the .exe
#   ./build-windows.sh --tests    the .exe and the test suite (korvel-tests.exe)
set -euo pipefail
cd "$(dirname "$0")"
targets=(korvel-convert)
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  targets+=(korvel-tests)
  tests=ON
fi
tools/setup-windows.sh
tools/build-windows-deps.sh build-windows/deps
# A compiler launcher such as ccache comes from the environment
# (CMAKE_CXX_COMPILER_LAUNCHER=ccache).
cmake -S . -B build-windows/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKORVEL_WINDOWS_DEPS="$PWD/build-windows/deps/prefix" \
  -DKORVEL_GUI=OFF -DKORVEL_BENCH=OFF -DKORVEL_TESTS="$tests" >/dev/null
cmake --build build-windows/build -j"$(nproc)" --target "${targets[@]}"
mkdir -p dist/windows
cp build-windows/build/bin/korvel-convert.exe dist/windows/
echo "dist/windows/korvel-convert.exe"
