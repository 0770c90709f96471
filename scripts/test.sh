#!/usr/bin/env bash
# The whole test suite: the debug build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Python package
# against the debug build's library (and against the sanitized one when
# the asan leg ran before it).
# Usage: scripts/test.sh [dev|asan|python]...   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer test
jobs=$(nproc 2>/dev/null || echo 2)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan python)
for p in "${presets[@]}"; do
  if [ "$p" = python ]; then
    echo "== python: the geokern package against the dev build"
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j "$jobs" >/dev/null
    bash scripts/python-test.sh "$PWD/build/dev/geokern/libgeokern.so"
    if [ "${asan_built:-0}" = 1 ]; then
      echo "== python: the geokern package against the sanitized build"
      bash scripts/python-test.sh --sanitized "$PWD/build/asan/geokern/libgeokern.so"
    fi
    continue
  fi
  echo "== $p: configure and build"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  echo "== $p: tests"
  ctest --preset "$p" -j "$jobs"
  [ "$p" != asan ] || asan_built=1
done
