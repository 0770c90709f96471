#!/usr/bin/env bash
# Installs the optimised tree into a prefix under build/, moves it, and builds
# the demo against the moved install as an outside project would: once with
# CMake's find_package, once with pkg-config and the plain C compiler. Both
# demos run, and their outputs must agree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer
jobs=$(nproc 2>/dev/null || echo 2)
work=$PWD/build/consumer
rm -rf "$work"
mkdir -p "$work"
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DGEOKERN_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/staged" >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
# An install must not depend on the prefix it was configured for.
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

echo "== find_package(geokern)"
cmake -S examples -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$work/cmake/geokern_demo" > "$work/cmake.out"

echo "== pkg-config geokern"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cc -std=c99 -Wall -Werror -o "$work/pc_demo" examples/demo.c $(pkg-config --cflags --libs geokern) \
  -Wl,-rpath,"$(pkg-config --variable=libdir geokern)"
"$work/pc_demo" > "$work/pc.out"
cmp "$work/cmake.out" "$work/pc.out"

echo "== installed batchmail runs from the moved prefix"
out=$(env -i PATH="$PATH" "$prefix/bin/batchmail" 2>&1 || true)
if grep -q "not found\|can not interact" <<<"$out"; then
  echo "$out"; exit 1
fi
echo "consumer builds: find_package and pkg-config agree ($(wc -l < "$work/pc.out") lines)"
