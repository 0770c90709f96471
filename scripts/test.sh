#!/usr/bin/env bash
# The whole test suite: the debug build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/test.sh [dev|asan]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer test
jobs=$(nproc 2>/dev/null || echo 2)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan)
for p in "${presets[@]}"; do
  echo "== $p: configure and build"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  echo "== $p: tests"
  ctest --preset "$p" -j "$jobs"
done
