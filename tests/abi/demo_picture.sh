#!/usr/bin/env bash
# The picture committed for the README is the one the demo draws: runs the
# demo into a scratch directory and compares both outputs' picture.
# Usage: demo_picture.sh <geokern_demo> <committed.svg> <scratch dir>
set -euo pipefail
demo=$1 committed=$2 dir=$3
mkdir -p "$dir"
"$demo" "$dir/result.txt" "$dir/picture.svg"
if ! cmp -s "$dir/picture.svg" "$committed"; then
  echo "the demo's picture differs from $committed; regenerate it with:"
  echo "  $demo /dev/null $committed"
  diff "$committed" "$dir/picture.svg" | head -20
  exit 1
fi
grep -q "every step succeeded" "$dir/result.txt"
echo "demo picture matches $committed"
