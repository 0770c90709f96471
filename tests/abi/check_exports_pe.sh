#!/usr/bin/env bash
# Checks the export table of geokern.dll: every exported name is a routine
# of the export list, undecorated, exported by name; every routine of the
# list is defined by the library's objects and exported; nothing else is.
# The objects also prove the calling convention: on 32-bit x86 a cdecl C
# function is the symbol _NAME, a stdcall one _NAME@n.
# Usage: check_exports_pe.sh <geokern.dll> <exports.txt> <objects-list-file> <objdump> <nm>
set -euo pipefail
dll=$1 list=$2 objlist=$3 objdump=$4 nm=$5

# Names of the export table ("[ordinal] name" lines of objdump -p).
exported=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
# Functions the objects define with external linkage (T), as C names.
mapfile -t objs < "$objlist"
defined=$("$nm" --defined-only --extern-only "${objs[@]}" | awk '$2 == "T" {print $3}' | sort -u)
listed=$(grep '^MA' "$list" | sort -u)

bad=0
# Every entry of the address table has a name (none exported by ordinal
# only), and the table belongs to geokern.dll.
header=$("$objdump" -p "$dll")
addresses=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$header" | head -1)
pointers=$(sed -n 's/^[[:space:]]*\[Name Pointer\/Ordinal\] Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$header" | head -1)
if [ -n "$addresses$pointers" ] && [ $((16#${addresses:-0})) -ne $((16#${pointers:-0})) ]; then
  echo "exports without a name: $((16#$addresses)) addresses, $((16#$pointers)) names"; bad=1
fi
if [ -n "$exported" ] && ! grep -q '^Name[[:space:]].* geokern\.dll$' <<<"$header"; then
  echo "the export table does not name geokern.dll"; bad=1
fi
while read -r name; do
  [ -n "$name" ] || continue
  case $name in
    *@*|_*) echo "decorated export: $name"; bad=1; continue ;;
  esac
  grep -qx "$name" <<<"$listed" || { echo "exported but not in the list: $name"; bad=1; }
  grep -qx "_$name" <<<"$defined" || { echo "exported but not defined as a cdecl function: $name"; bad=1; }
done <<<"$exported"

# No listed routine is defined as stdcall (which shows as _NAME@n).
while read -r sym; do
  [ -n "$sym" ] || continue
  name=${sym#_}
  name=${name%%@*}
  grep -qx "$name" <<<"$listed" || continue
  if [[ $sym == *@* ]]; then echo "not cdecl: $sym"; bad=1; fi
done <<<"$defined"

# Every listed routine is defined as a cdecl function and exported.
while read -r name; do
  [ -n "$name" ] || continue
  grep -qx "_$name" <<<"$defined" || { echo "listed but not defined as a cdecl function: $name"; bad=1; }
  grep -qx "$name" <<<"$exported" || { echo "listed but not exported: $name"; bad=1; }
done <<<"$listed"

count=$(grep -c . <<<"$exported" || true)
echo "geokern.dll exports $count of $(grep -c . <<<"$listed") routines"
exit $bad
