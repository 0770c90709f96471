#!/usr/bin/env bash
# The Windows leg: cross-builds the 32-bit Windows binaries (geokern.dll,
# splinecore.dll, batchmail.exe, MAPI32.DLL and the tests) with mingw-w64
# and runs the whole test suite under wine, in a 32-bit prefix of its own
# (build/win32/wine32). As root it installs what it needs first (the i386
# architecture, mingw-w64 and wine).
# Usage: scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer windows
jobs=$(nproc 2>/dev/null || echo 2)
export WINEPREFIX=$PWD/build/win32/wine32
# The wineserver the tests start for this prefix goes when the leg ends.
trap 'WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true' EXIT
echo "== win32: configure and build"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
echo "== win32: tests under wine"
ctest --preset win32 -j "$jobs"
