#!/usr/bin/env bash
# Installs the Debian packages Korvel builds and tests with, when missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libwxgtk3.2-dev libgtk-3-dev
  libgtest-dev libbenchmark-dev zlib1g-dev
  libcli11-dev libsquish-dev libpng-dev libdeflate-dev
  libstb-dev libimagequant-dev
  pngquant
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

# rw-parser, an independent TXD reader from npm, for the tests only: installed
# once per version into a cache outside the clone (another folder through
# KORVEL_NPM_CACHE); tests/support/rw-parser-dump.js looks for it there.
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq nodejs npm
fi
rw_parser_version=2.0.0
rw_parser_dir="${KORVEL_NPM_CACHE:-/var/cache/korvel-npm}/rw-parser-$rw_parser_version"
if [ ! -f "$rw_parser_dir/node_modules/rw-parser/package.json" ]; then
  echo "installing: rw-parser $rw_parser_version (npm) into $rw_parser_dir"
  mkdir -p "$rw_parser_dir"
  npm install --prefix "$rw_parser_dir" --no-audit --no-fund --silent "rw-parser@$rw_parser_version"
fi
