#!/usr/bin/env bash
# Checks that the routines of libgeokern call one another directly: no call
# from inside the library to one of its own MA routines goes through the PLT.
# Usage: check_direct_calls.sh <libgeokern.so> <objdump>
set -euo pipefail
lib=$1 objdump=$2
dis=$("$objdump" -d --no-show-raw-insn "$lib")
direct=$(grep -cE 'call +[0-9a-f]+ <MA[A-Za-z0-9_]*>$' <<<"$dis" || true)
plt=$(grep -E 'call +[0-9a-f]+ <MA[A-Za-z0-9_]*@plt>' <<<"$dis" || true)
echo "direct calls between routines: $direct"
if [ -n "$plt" ]; then
  echo "calls through the PLT:"
  sed -E 's/.*<(.*)>$/\1/' <<<"$plt" | sort | uniq -c | sort -rn | head -20
  exit 1
fi
if [ "$direct" -eq 0 ]; then
  echo "no call to an MA routine found: the disassembly was not read"
  exit 1
fi
