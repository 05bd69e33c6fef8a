#!/usr/bin/env bash
# Installs the Debian packages Korvel builds and tests with, when missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libwxgtk3.2-dev libgtk-3-dev
  libgtest-dev libbenchmark-dev zlib1g-dev
  libcli11-dev libsquish-dev libpng-dev libdeflate-dev
  libstb-dev libimagequant-dev
  libnvtt-bin pngquant
  xvfb xauth xdotool python3
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
