#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each on
# its own corpus under build/fuzz/corpus/<target>, started from the seeds in
# fuzz/corpus/<target>. The targets are the fuzz/fuzz_*.cpp sources (each
# is one executable of the same name). They run side by side, as many at a
# time as there are cores. A call that takes longer than ten seconds counts
# as a hang: the sanitizers slow the library down some fifteen to twenty
# times, so that is about half a second of a plain build (the kernel's
# arc-length quadrature of an order-16 curve at its evaluation budget takes
# 0.33 s there and 6 s here). Any crash, sanitizer report, failed check or hang fails the run;
# its input is kept in build/fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
#        scripts/fuzz.sh --ci     every target for 15 s (the CI step)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
timeout=10
if [ "${1:-}" = "--ci" ]; then
  seconds=15
  shift
elif [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in fuzz/"; exit 1; }

# Every exported routine has a descriptor in some target's table.
missing=$(while read -r name; do
  grep -q "GK_D($name," fuzz/fuzz_*.cpp || echo "$name"
done < geokern/exports.txt)
if [ -n "$missing" ]; then
  echo "exported routines without a fuzz descriptor:" $missing
  exit 1
fi

bash scripts/deps.sh fuzz
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

root=$PWD/build/fuzz
mkdir -p "$root/artifacts" "$root/logs"
run_one() {
  local t=$1 corpus=$root/corpus/$1
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  if "$root/fuzz/$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$root/artifacts/$t-" "$corpus" > "$root/logs/$t.log" 2>&1; then
    echo "$t: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$root/logs/$t.log" | grep -o '[0-9]*$') executions in ${seconds}s"
  else
    echo "$t: FAILED (log: build/fuzz/logs/$t.log)"
    grep -E '^gkfuzz|ERROR:|runtime error|SUMMARY' "$root/logs/$t.log" | head -5
    return 1
  fi
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  [ -x "$root/fuzz/$t" ] || { echo "$t: not built"; status=1; continue; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
exit $status
