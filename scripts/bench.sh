#!/usr/bin/env bash
# Builds and runs every benchmark, geokern beside its peer libraries.
# Usage: scripts/bench.sh [--quick] [benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build bench
quick=()
if [ "${1:-}" = --quick ]; then quick=(--benchmark_min_time=0.01); shift; fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
shopt -s nullglob
for b in build/bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" "${quick[@]}" "$@"
done
