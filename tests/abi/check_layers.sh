#!/usr/bin/env bash
# Keeps every part of the two libraries to the headers and routines it may
# use. The families of geokern are layered, each calling only those below it:
#
#   frame -> elem -> linalg -> solve -> linear -> bspline, conic -> fit
#
# Calls and includes downward are always allowed. Upward (or between bspline
# and conic) only the calls named in UPWARD below, and only the public
# header of the family called. Any family may include the bottom headers
# (records, status codes, linkage), the kernel's header and the frame's
# internal headers; internal headers of another family only where SHARED
# names them. The bottom headers and the kernel see nothing of geokern but
# the bottom headers.
#
# Usage: check_layers.sh <source dir> [<objects list> <nm>]
#   With the list of geokern's object files (one a line) and an nm, the
#   calls themselves are checked too, from the symbols each object uses.
set -euo pipefail
src=$1 objects=${2:-} nm=${3:-}

# Level of each family; equal levels do not call each other unless named.
declare -A LEVEL=([frame]=0 [elem]=1 [linalg]=2 [solve]=3 [linear]=4 [bspline]=5 [conic]=5 [fit]=6)
# Allowed calls that do not run downward: caller family, called family,
# routine (* for every routine of that family).
UPWARD="
linalg solve MAgauss
linear bspline MA2pttobc
linear bspline MApytobc
conic bspline *
"
# Internal headers of one family that other families may include: the
# header, then the family whose public routines it serves.
SHARED="
bspline/curve_detail.hpp bspline
"
BASE_HEADERS="geokern/records.h geokern/status.h geokern/status_names.h geokern/export.h"

bad=0
fail() {
  echo "$1"
  bad=1
}

# True when family $1 may call into family $2 at all.
may_use() {
  local from=$1 to=$2
  [ "$from" = "$to" ] && return 0
  [ "${LEVEL[$to]}" -lt "${LEVEL[$from]}" ] && return 0
  grep -qE "^$from $to " <<<"$UPWARD"
}

# True when family $1 may call routine $2 of family $3.
may_call() {
  local from=$1 name=$2 to=$3
  [ "$from" = "$to" ] && return 0
  [ "${LEVEL[$to]}" -lt "${LEVEL[$from]}" ] && return 0
  grep -qE "^$from $to ($name|\\*)$" <<<"$UPWARD"
}

is_base() {
  local h
  for h in $BASE_HEADERS; do [ "$1" = "$h" ] && return 0; done
  return 1
}

includes_of() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

# ---- headers, family by family ----
files=0
for fam in "${!LEVEL[@]}"; do
  dir=$src/geokern/$fam
  [ -d "$dir" ] || continue
  for f in "$dir"/*.cpp "$dir"/*.hpp; do
    [ -e "$f" ] || continue
    files=$((files + 1))
    rel=${f#"$src"/}
    while read -r inc; do
      [ -n "$inc" ] || continue
      if is_base "$inc" || [ "$inc" = splinecore/splinecore.h ]; then continue; fi
      case $inc in
        geokern/*.h)
          to=${inc#geokern/}
          to=${to%.h}
          if [ -z "${LEVEL[$to]+set}" ]; then
            fail "$rel: includes $inc, not a family header (the umbrella is for callers)"
          elif ! may_use "$fam" "$to"; then
            fail "$rel: includes $inc, but $fam does not call $to"
          fi
          ;;
        frame/*) ;;
        "$fam"/*) ;;
        *)
          owner=$(awk -v h="$inc" '$1 == h {print $2}' <<<"$SHARED")
          if [ -z "$owner" ]; then
            fail "$rel: includes $inc, an internal header of another family"
          elif ! may_use "$fam" "$owner"; then
            fail "$rel: includes $inc, but $fam does not call $owner"
          fi
          ;;
      esac
    done < <(includes_of "$f")
  done
done
if [ "$files" -eq 0 ]; then
  fail "no source of geokern found under $src/geokern"
fi

# The bottom headers include only one another.
for f in "$src"/geokern/base/include/geokern/*.h; do
  while read -r inc; do
    [ -n "$inc" ] || continue
    is_base "$inc" || fail "${f#"$src"/}: includes $inc, above the bottom"
  done < <(includes_of "$f")
done

# The kernel: its own headers and the bottom ones.
for f in "$src"/platform/splinecore/include/splinecore/*.h "$src"/platform/splinecore/src/*; do
  while read -r inc; do
    [ -n "$inc" ] || continue
    case $inc in
      splinecore/*) ;;
      */*) is_base "$inc" || fail "${f#"$src"/}: includes $inc, a geokern header the kernel may not see" ;;
      *) [ -e "$src/platform/splinecore/src/$inc" ] || fail "${f#"$src"/}: includes $inc" ;;
    esac
  done < <(includes_of "$f")
done

# ---- calls, from the objects' symbols ----
if [ -n "$objects" ]; then
  declare -A HOME
  declare -A FAM_OF
  while read -r obj; do
    [ -n "$obj" ] || continue
    if [ ! -f "$obj" ]; then
      fail "object not found: $obj"
      continue
    fi
    fam=$(sed -n 's|.*/geokern_obj\.dir/\([a-z]*\)/.*|\1|p' <<<"$obj")
    if [ -z "$fam" ] || [ -z "${LEVEL[$fam]+set}" ]; then
      fail "object of no family: $obj"
      continue
    fi
    FAM_OF[$obj]=$fam
    for name in $("$nm" --defined-only "$obj" | awk '$2 == "T" {sub(/^_/, "", $3); print $3}' | grep -E '^MA[a-z0-9]+$' || true); do
      HOME[$name]=$fam
    done
  done <"$objects"
  calls=0
  for obj in "${!FAM_OF[@]}"; do
    fam=${FAM_OF[$obj]}
    for name in $("$nm" -u "$obj" | awk '{sub(/^_/, "", $2); print $2}' | grep -E '^MA[a-z0-9]+$' || true); do
      calls=$((calls + 1))
      to=${HOME[$name]:-}
      if [ -z "$to" ]; then
        fail "${obj##*/geokern_obj.dir/}: calls $name, which no object defines"
      elif ! may_call "$fam" "$name" "$to"; then
        fail "${obj##*/geokern_obj.dir/}: $fam calls $name of $to, which is not among its allowed calls"
      fi
    done
  done
  if [ "$calls" -eq 0 ]; then
    fail "no call between routines found: the objects were not read"
  fi
  echo "$files sources and $calls calls between objects checked"
else
  echo "$files sources checked"
fi
exit $bad
