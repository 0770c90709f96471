#!/usr/bin/env bash
# The thread stress test (eight threads through the solvers, the heap path of
# MAinvmx, failing calls and the tolerance changes) under ThreadSanitizer.
# Only that test is built and run, so the leg stays short.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer test
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
echo "== tsan: configure and build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
echo "== tsan: tests"
ctest --preset tsan
