#!/usr/bin/env bash
# The main job: builds the optimised tree and runs the demo, which computes
# with geokern on built-in inputs and prints what it found.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" >/dev/null
exec build/release/examples/geokern_demo "$@"
