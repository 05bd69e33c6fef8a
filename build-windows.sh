#!/usr/bin/env bash
# Cross-builds Korvel for 64-bit Windows: the window, korvel.exe, and the
# command-line tool, korvel-convert.exe, both statically linked (no DLL beside
# them, only Windows' own), and packs them with a README and the licence texts
# into dist/korvel-windows-x64.zip. Installs what is missing, builds the
# libraries Debian ships for Linux only (wxWidgets among them) from Debian's
# source packages into a cache outside the clone (tools/build-windows-deps.sh:
# once per machine and set of versions), then the same CMake project with the
# MinGW-w64 toolchain file.
#
#   ./build-windows.sh            the programs and the zip
#   ./build-windows.sh --tests    also the test suite (korvel-tests.exe)
set -euo pipefail
cd "$(dirname "$0")"
targets=(korvel-convert korvel-app)
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  targets+=(korvel-tests)
  tests=ON
fi
tools/setup-windows.sh
prefix="$(tools/build-windows-deps.sh)"
# A compiler launcher such as ccache comes from the environment
# (CMAKE_CXX_COMPILER_LAUNCHER=ccache).
cmake -S . -B build-windows/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKORVEL_WINDOWS_DEPS="$prefix" \
  -DKORVEL_GUI=ON -DKORVEL_BENCH=OFF -DKORVEL_TESTS="$tests" >/dev/null
cmake --build build-windows/build -j"$(nproc)" --target "${targets[@]}"

# Both programs may need only the DLLs every Windows has.
system_dlls="kernel32 user32 gdi32 comdlg32 comctl32 advapi32 shell32 shlwapi ole32 oleaut32 uxtheme version
  oleacc rpcrt4 winspool.drv winmm gdiplus msimg32 ws2_32 imm32 msvcrt"
for exe in korvel.exe korvel-convert.exe; do
  while read -r dll; do
    name="$(echo "${dll%.dll}" | tr '[:upper:]' '[:lower:]')"
    case " $(echo $system_dlls) " in
      *" $name "*) ;;
      *) case "$name" in api-ms-win-*) ;; *) echo "$exe needs $dll, which Windows does not ship" >&2; exit 1 ;; esac ;;
    esac
  done < <(x86_64-w64-mingw32-objdump -p "build-windows/build/bin/$exe" | sed -n 's/^\s*DLL Name: //p')
done

rm -rf dist/windows
mkdir -p dist/windows/licenses
for exe in korvel.exe korvel-convert.exe; do
  x86_64-w64-mingw32-strip -o "dist/windows/$exe" "build-windows/build/bin/$exe"
done
# Korvel's licence, the list of libraries, and each linked library's licence.
cp LICENSE dist/windows/LICENSE.txt
cp THIRD-PARTY.md dist/windows/THIRD-PARTY.txt
cp "$prefix"/licenses/*.txt dist/windows/licenses/
cp tools/windows-README.txt dist/windows/README.txt
# Windows' own tools show text files with CRLF line ends best.
sed -i 's/$/\r/' dist/windows/README.txt dist/windows/LICENSE.txt dist/windows/THIRD-PARTY.txt dist/windows/licenses/*.txt
rm -f dist/korvel-windows-x64.zip
(cd dist/windows && zip -q -X -r ../korvel-windows-x64.zip korvel.exe korvel-convert.exe README.txt LICENSE.txt \
  THIRD-PARTY.txt licenses)
echo "dist/korvel-windows-x64.zip"
