#!/usr/bin/env bash
# Installs what the Windows build and its tests need, when missing: Debian's
# MinGW-w64 cross compiler (POSIX threads), zlib built for it, wine to run the
# results, a virtual X display, xdotool and Python to drive the window under
# wine, zip to pack the programs, and the source-package tools. Adds a
# deb-src entry for the archive the machine already uses, so that the
# libraries Debian ships for Linux only can be built for Windows from
# Debian's own source packages.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine64
  dpkg-dev xz-utils zip
  xvfb xdotool python3
  libcli11-dev libsquish-dev libpng-dev libdeflate-dev libstb-dev libimagequant-dev googletest
  cmake ninja-build
)

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

# deb-src beside every deb entry of the Debian archive already configured.
sources_file=/etc/apt/sources.list.d/korvel-deb-src.sources
list_file=/etc/apt/sources.list.d/korvel-deb-src.list
need_update=0
if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo_cmd tee "$sources_file" >/dev/null
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo_cmd tee "$list_file" >/dev/null
  else
    echo "no Debian archive entry found to add deb-src beside" >&2
    exit 1
  fi
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  $sudo_cmd apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  # wine's recommended packages (32-bit support, desktop menus, its own fonts:
  # the system's serve) are not needed to run the programs.
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
