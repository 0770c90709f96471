#!/usr/bin/env bash
# The Python package against a built library: installs python/ into a
# virtual environment under build/ (Debian's python3 with its system
# packages; nothing is downloaded) and runs its tests and its tutorial.
# With --sanitized the library is one built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset): the tests then run with the
# sanitizer runtimes preloaded, so a write past an array the Python side
# sized aborts them.
# Usage: scripts/python-test.sh [--sanitized] [libgeokern file]   (default: the dev build's)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh python
sanitized=0
if [ "${1:-}" = --sanitized ]; then sanitized=1; shift; fi
lib=${1:-$PWD/build/dev/geokern/libgeokern.so}
[ -e "$lib" ] || { echo "python-test.sh: $lib not found (build the dev preset first)" >&2; exit 1; }
venv=$PWD/build/python-venv
# Debian's interpreter explicitly: another python3 on PATH lacks the packages.
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install -q --no-build-isolation --no-deps --no-index --disable-pip-version-check \
  ./python >/dev/null
# Tests run on the installed copy, from outside the source directory.
cd build
if [ $sanitized -eq 1 ]; then
  preload=
  for rt in libasan.so libubsan.so; do
    f=$(gcc -print-file-name=$rt)
    [ -f "$f" ] || { echo "python-test.sh: $rt not found" >&2; exit 1; }
    preload=${preload:+$preload:}$f
  done
  # Python's own allocations are not the library's: no leak report.
  LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    GEOKERN_LIBRARY=$lib MPLBACKEND=Agg "$venv/bin/python" -m pytest -q -p no:cacheprovider ../python/tests
  exit 0
fi
GEOKERN_LIBRARY=$lib MPLBACKEND=Agg "$venv/bin/python" -m pytest -q -p no:cacheprovider ../python/tests
# The same package against an install of that tree, found by its prefix
# (library from lib/, headers from include/): the tutorial's script runs.
build_dir=$(dirname "$(dirname "$lib")")
if [ -f "$build_dir/cmake_install.cmake" ]; then
  prefix=$PWD/python-prefix
  rm -rf "$prefix" python-tutorial
  cmake --install "$build_dir" --prefix "$prefix" >/dev/null
  env -u GEOKERN_LIBRARY GEOKERN_PREFIX="$prefix" MPLBACKEND=Agg "$venv/bin/python" \
    ../python/tutorial/tutorial.py --out python-tutorial >/dev/null
  cmp python-tutorial/tutorial.md ../python/tutorial/tutorial.md
  echo "python: the tutorial runs against the install in $prefix"
fi
