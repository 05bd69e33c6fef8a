#!/usr/bin/env bash
# Runs fuzz targets of a fuzz build, two at a time, each for SECONDS seconds on
# a fresh copy of its seeds, and fails when any target finds a crash, a hang
# (over 1 s for one input), an out-of-memory (over 2 GB) or a sanitizer report.
# usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]   (default: every target)
# The seeds are written by the build's korvel-fuzz-seeds into BUILD_DIR/seeds;
# findings land in BUILD_DIR/findings/<target>/, logs in BUILD_DIR/fuzz-logs/.
set -uo pipefail
build="$1"
seconds="$2"
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(inflate tcdt nft tex txd import)
parallel="${KORVEL_FUZZ_JOBS:-2}"

rm -rf "$build/seeds" && "$build/bin/korvel-fuzz-seeds" "$build/seeds" >/dev/null || exit 1
mkdir -p "$build/fuzz-logs"

run_one() {
  local target="$1"
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  rm -rf "$corpus" && mkdir -p "$corpus" "$findings"
  "$build/bin/fuzz-$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$build/seeds/$target" \
    >"$build/fuzz-logs/$target.log" 2>&1
}

failed=0
passes=0
failures=0
pids=()
names=()
report() {
  local target="$1" status="$2" log="$build/fuzz-logs/$1.log"
  local runs
  runs="$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')"
  if [ "$status" -eq 0 ]; then
    echo "fuzz-$target: ${runs:-?} executions, no findings"
    passes=$((passes + 1))
  else
    echo "fuzz-$target: FAILED (exit $status) after ${runs:-?} executions:"
    grep -E 'ERROR|SUMMARY|runtime error|==korvel==|Test unit written' "$log" | head -20
    failed=1
    failures=$((failures + 1))
  fi
}
for target in "${targets[@]}"; do
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}"; report "${names[0]}" $?
    pids=("${pids[@]:1}"); names=("${names[@]:1}")
  fi
  run_one "$target" &
  pids+=($!); names+=("$target")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"; report "${names[$i]}" $?
done
echo "fuzz: $passes passed, $failures failed"
exit $failed
