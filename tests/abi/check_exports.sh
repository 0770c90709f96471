#!/usr/bin/env bash
# Checks the dynamic symbol table of libgeokern against the export list:
# every defined symbol is a function named in the list, every name of the
# list is exported, and nothing else is.
# Usage: check_exports.sh <libgeokern.so> <exports.txt>
set -euo pipefail
lib=$1 list=$2
exported=$(nm -D --defined-only "$lib" | awk '{print $2, $3}')
bad=0
names=()
while read -r kind name; do
  [ -n "$name" ] || continue
  if [ "$kind" != T ]; then echo "not a function: $kind $name"; bad=1; continue; fi
  if ! grep -qx "$name" "$list"; then echo "exported but not in the list: $name"; bad=1; fi
  names+=("$name")
done <<<"$exported"
# Listed names missing from the table (both sides sorted in full, so no
# reader stops early on a writer).
missing=$(comm -13 <(printf '%s\n' "${names[@]}" | sort -u) <(grep '^MA' "$list" | sort -u))
while read -r name; do
  [ -n "$name" ] || continue
  echo "listed but not exported: $name"; bad=1
done <<<"$missing"
echo "libgeokern exports ${#names[@]} of $(grep -c '^MA' "$list") routines"
exit $bad
