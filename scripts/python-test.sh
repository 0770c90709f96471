#!/usr/bin/env bash
# The Python package against a built library: installs python/ into a
# virtual environment under build/ (Debian's python3 with its system
# packages; nothing is downloaded) and runs its tests and its tutorial.
# Usage: scripts/python-test.sh [libgeokern file]   (default: the dev build's)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh python
lib=${1:-$PWD/build/dev/geokern/libgeokern.so}
[ -e "$lib" ] || { echo "python-test.sh: $lib not found (build the dev preset first)" >&2; exit 1; }
venv=$PWD/build/python-venv
# Debian's interpreter explicitly: another python3 on PATH lacks the packages.
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install -q --no-build-isolation --no-deps --no-index --disable-pip-version-check \
  ./python >/dev/null
# Tests run on the installed copy, from outside the source directory.
cd build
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
