#!/usr/bin/env bash
# Runs a Windows program under wine for ctest (CMAKE_CROSSCOMPILING_EMULATOR
# of the win32 build): wine-run.sh <program.exe|builtin> [args...]
#
# - a 32-bit prefix, $WINEPREFIX or ~/.cache/geokern/wine32, created on first
#   use (under a lock, since ctest runs tests in parallel);
# - one persistent wineserver with its standard streams on /dev/null, so
#   that ctest does not wait for wine's helper processes after every test;
# - mapi32 native only: the MAPI32.DLL beside the program, never wine's
#   built-in one, which reports success without sending anything (so a
#   missing provider fails as it does on Windows).
# The program's exit code is passed through.
set -euo pipefail

export WINEARCH=win32
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/geokern/wine32}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mapi32=n;mscoree,mshtml,winemenubuilder.exe=}
# No display is needed; keep wine from looking for one.
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  # A fresh prefix the first time; then a server for it, unless one runs
  # already (wineserver exits with 2 then); it stays until 60 s after its
  # last client. The session's services, started by the first program of a
  # new server, inherit that program's streams: wineboot starts them here
  # on /dev/null, or ctest would wait for them after every test. No child
  # keeps fd 9, or the lock would live as long as the server.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init </dev/null >/dev/null 2>&1 9>&-
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
  fi
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"

[ $# -ge 1 ] || { echo "usage: wine-run.sh <program> [args...]" >&2; exit 2; }
# A fault inside the Windows program is a Windows exception, which wine
# reports as the program's exit code. A SIGSEGV of the wine process itself
# (exit status 139) is wine's own: under load it sometimes crashes while
# tearing down a program that has already finished. Such a run is retried
# once, and said so on standard error.
rc=0
wine "$@" || rc=$?
if [ $rc -eq 139 ]; then
  echo "wine-run.sh: wine itself crashed (SIGSEGV) running $1; retrying once" >&2
  rc=0
  wine "$@" || rc=$?
fi
exit $rc
