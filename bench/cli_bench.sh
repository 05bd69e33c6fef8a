#!/usr/bin/env bash
# Times korvel-convert on a generated folder of Bully, Manhunt 2 (plain and
# compressed) and Stories (32-bit and palettised) files against cp -r of the
# same folder, in the same run, and prints the ratio. Run by hand (it is kept
# out of ctest):
#
#   bench/cli_bench.sh [MEGABYTES [SMALL_FILES [RUNS]]]     defaults: 200 1000 5
#
# Builds Release into build-clibench/. Both sides read from a warm page cache
# and write into the same scratch folder; each is timed RUNS times, taking
# turns, and the median counts. TMPDIR chooses where the scratch folder lies.
# For scale it also times cp -r of the TXD output folder: the cost of writing
# the converter's output bytes and files alone, without reading or converting.
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=${1:-200}
small_files=${2:-1000}
runs=${3:-5}
# KORVEL_BUILD names an existing build folder to take the binaries from
# instead; it is built but not configured again.
build=${KORVEL_BUILD:-build-clibench}

if [ -z "${KORVEL_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_GUI=OFF -DKORVEL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target korvel-convert korvel-bench-inputs >/dev/null
convert="$PWD/$build/bin/korvel-convert"
generate="$PWD/$build/bin/korvel-bench-inputs"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "generating inputs..."
"$generate" in "$megabytes" "$small_files"
input_bytes=$(du -sb in | cut -f1)

now() { date +%s.%N; }
# Times one command (seconds, on standard output) after removing what the
# previous run wrote and letting the disk settle: the freed blocks are
# discarded in the background after sync, and that work made single runs of
# either side far slower. The folder the command reads is read just before:
# the kernel may drop cached pages between runs, and no side should pay for
# reading the disk.
#   timed TARGET SOURCE COMMAND...
timed() {
  local target=$1 source=$2
  shift 2
  rm -rf "$target"
  sync
  sleep 1
  find "$source" -type f -exec cat {} + >/dev/null
  local start end
  start=$(now)
  "$@"
  end=$(now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >copy.times
: >convert.times
: >serial.times
: >output.times
for ((i = 0; i < runs; i++)); do
  timed copy in cp -r in copy >>copy.times
  timed out in "$convert" -q -r in -o out >>convert.times
  timed out1 in "$convert" -q -j 1 -r in -o out1 >>serial.times
done
# Its own loop: between the runs above, the pages it would reuse go to the
# others, and its single runs varied fourfold.
for ((i = 0; i < runs; i++)); do
  timed outcopy out cp -r out outcopy >>output.times
done
output_bytes=$(du -sb out | cut -f1)
files=$(find in -type f | wc -l)
if ! cmp -s <(cd out && find . -type f -exec md5sum {} + | sort -k2) <(cd out1 && find . -type f -exec md5sum {} + | sort -k2); then
  echo "parallel and serial outputs differ" >&2
  exit 1
fi
# Peak memory of one run: bounded by the files in flight, not by the batch.
peak_kb=$(/usr/bin/time -f %M "$convert" -q -r in -o out 2>&1 >/dev/null | tail -1)
peak1_kb=$(/usr/bin/time -f %M "$convert" -q -j 1 -r in -o out1 2>&1 >/dev/null | tail -1)

copy=$(median <copy.times)
parallel=$(median <convert.times)
serial=$(median <serial.times)
output=$(median <output.times)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
megabytesOf() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1048576 }'; }
# A virtual machine that hands freed memory back to its host at once makes the
# next writes into those pages far slower, and single runs of every command
# here varied up to fourfold with it. Say so next to the figures.
reporting=/sys/module/page_reporting/parameters/min_free_ms
if [ -r "$reporting" ] && [ "$(cat "$reporting")" = 0 ]; then
  echo "note: this machine returns freed memory to its host at once ($reporting is 0);"
  echo "      writes into new pages cost more and vary from run to run"
fi
printf 'inputs: %d files, %s MB; TXD output %s MB; %d runs each, medians\n' \
  "$files" "$(megabytesOf "$input_bytes")" "$(megabytesOf "$output_bytes")" "$runs"
printf 'cp -r                     %7.3f s\n' "$copy"
printf 'korvel-convert -j %-3d     %7.3f s   ratio %s   peak %d KB\n' "$(nproc)" "$parallel" \
  "$(ratio "$parallel" "$copy")" "$peak_kb"
printf 'korvel-convert -j 1       %7.3f s   ratio %s   peak %d KB\n' "$serial" "$(ratio "$serial" "$copy")" "$peak1_kb"
printf 'cp -r of the TXD output   %7.3f s   ratio %s   (writing the output alone)\n' "$output" "$(ratio "$output" "$copy")"
