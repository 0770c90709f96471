#!/usr/bin/env bash
# Checks that the routines of libgeokern call one another directly, never
# through the PLT: no dynamic relocation of the library refers to one of its
# own MA routines (a call through the PLT needs a JUMP_SLOT relocation, an
# address taken through the GOT a GLOB_DAT one). Its calls into the kernel
# still have theirs, which shows that the table was read.
# Usage: check_direct_calls.sh <libgeokern.so> <readelf>
set -euo pipefail
lib=$1 readelf=$2
relocs=$("$readelf" -rW "$lib")
own=$(grep -E ' MA[A-Za-z0-9_]*( \+ [0-9a-fx]+)?$' <<<"$relocs" || true)
kernel=$(grep -cE ' BSdbgrc( \+ [0-9a-fx]+)?$' <<<"$relocs" || true)
if [ -n "$own" ]; then
  echo "relocations against the library's own routines (calls through the PLT):"
  awk '{print $3, $5}' <<<"$own" | sort | uniq -c | sort -rn | head -20
  exit 1
fi
if [ "$kernel" -eq 0 ]; then
  echo "no relocation against BSdbgrc found: the relocation table was not read"
  exit 1
fi
echo "no relocation against an MA routine"
