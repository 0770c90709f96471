#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every family beside its peer
# libraries (installed with apt-get when run as root; a missing peer's rows
# say so), then writes the report: build/bench-report/report.md (table),
# report.json and ratios.svg (ratio geokern / best peer by family).
# Usage: scripts/bench.sh [--quick] [benchmark flags...]
#   --quick  smoke mode for CI: every benchmark runs briefly, the report is
#            still written and still fails on a wrong answer.
# Elementary accuracy comes from an MPFR sweep (bench/elem_accuracy.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build bench || echo "bench.sh: some peers are missing; their rows will say so" >&2
quick=()
qflag=()
if [ "${1:-}" = --quick ]; then quick=(--benchmark_min_time=0.01); qflag=(--quick); shift; fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
out=build/bench-report
mkdir -p "$out/json"
rm -f "$out"/json/*.json
shopt -s nullglob
status=0
for b in build/bench/bench/*_bench; do
  name=$(basename "$b")
  echo "== $name"
  "$b" "${quick[@]}" --benchmark_out="$out/json/$name.json" --benchmark_out_format=json "$@" || status=1
done
if [ -x build/bench/bench/elem_accuracy ]; then
  echo "== elem_accuracy (MPFR sweep)"
  build/bench/bench/elem_accuracy "$out/json/elem_accuracy.json" "${qflag[@]}" || status=1
fi
python3 bench/report.py "$out" "$out"/json/*.json || status=1
exit $status
