#!/usr/bin/env bash
# Import on a machine whose cores are all busy with other work, against the
# same import on the machine as it is: one low-priority busy loop a core
# (nice 19), then imports of writer-made pictures (twice each texture's
# sides) into a writer-made Manhunt 2 PSP dictionary (quantised palettes)
# and a PC one (DXT1 and DXT5 with full chains). Each import's wall and
# processor time (user + system, from /usr/bin/time) is printed, the median
# of RUNS runs. A threaded program whose threads sleep while they wait takes
# about the same processor time loaded as idle, and its wall time grows by
# its share of the cores; threads that spin while they wait take many times
# the processor time. Run by hand (it is kept out of ctest):
#
#   bench/busy_machine.sh [RUNS]            default: 5
#
# Builds Release into build-clibench/ unless KORVEL_BUILD names an existing
# build folder (built, not configured again).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
build=${KORVEL_BUILD:-build-clibench}
if [ -z "${KORVEL_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_GUI=OFF -DKORVEL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target korvel-convert korvel-import-inputs >/dev/null
convert="$PWD/$build/bin/korvel-convert"
generate="$PWD/$build/bin/korvel-import-inputs"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-busy.XXXXXX")
loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap 'stop_loops; rm -rf "$work"' EXIT
cd "$work"
"$generate" .
cores=$(nproc)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Prints "WALL CPU" (seconds, medians of the runs) of importing FILE's pictures.
#   measure FILE
measure() {
  local file=$1 walls=() cpus=()
  for ((i = 0; i < runs; i++)); do
    rm -f out.tex
    /usr/bin/time -f "%e %U %S" -o times "$convert" import -q "$file.tex" "$file"/*.png -o out.tex
    read -r wall user sys <times
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
  done
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

declare -A idle
for file in psp pc; do idle[$file]=$(measure "$file"); done

for ((c = 0; c < cores; c++)); do
  nice -n 19 sh -c 'while :; do :; done' &
  loops+=("$!")
done
sleep 1
declare -A busy
for file in psp pc; do busy[$file]=$(measure "$file"); done
stop_loops

echo "cores: $cores; korvel-convert runs one pool of $cores threads (the calling thread and $((cores - 1)) workers)"
printf '%-5s %12s %12s %12s %12s %10s\n' file "idle wall" "idle cpu" "busy wall" "busy cpu" "cpu ratio"
for file in psp pc; do
  read -r iw ic <<<"${idle[$file]}"
  read -r bw bc <<<"${busy[$file]}"
  printf '%-5s %11ss %11ss %11ss %11ss %10s\n' "$file" "$iw" "$ic" "$bw" "$bc" \
    "$(awk -v b="$bc" -v i="$ic" 'BEGIN { printf "%.2f", b / i }')"
done
