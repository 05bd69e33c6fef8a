#!/usr/bin/env bash
# Installs what is missing, builds Release into build/ and starts Korvel:
# the window without arguments, the command-line tool with them.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
if [ $# -eq 0 ] && [ -x build/bin/korvel ]; then
  exec build/bin/korvel
fi
exec build/bin/korvel-convert "$@"
