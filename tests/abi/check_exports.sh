#!/usr/bin/env bash
# Checks the dynamic symbol table of libgeokern: every defined symbol is a
# function named in the export list, and nothing else is exported.
# Usage: check_exports.sh <libgeokern.so> <exports.txt> [expected-count]
set -euo pipefail
lib=$1 list=$2 expected=${3:-}
exported=$(nm -D --defined-only "$lib" | awk '{print $2, $3}')
bad=0
names=()
while read -r kind name; do
  [ -n "$name" ] || continue
  if [ "$kind" != T ]; then echo "not a function: $kind $name"; bad=1; continue; fi
  if ! grep -qx "$name" "$list"; then echo "exported but not in the list: $name"; bad=1; fi
  names+=("$name")
done <<<"$exported"
count=${#names[@]}
echo "libgeokern exports $count of $(grep -c '^MA' "$list") routines"
if [ -n "$expected" ] && [ "$count" -ne "$expected" ]; then
  echo "expected $expected exports"; bad=1
fi
exit $bad
