#!/usr/bin/env bash
# Installs the Debian packages a task needs when they are missing.
# Usage: scripts/deps.sh <group>...   groups: build, mailer, test, python, bench, fuzz, docs, windows
# Run as root it installs with apt-get; otherwise it only names what is
# missing and fails when something is.
set -euo pipefail

pkgs_for() {
  case $1 in
    build)   echo "cmake g++ make pkg-config libgtest-dev libgmock-dev binutils" ;;
    mailer)  echo "libcurl4-openssl-dev libgmime-3.0-dev python3-aiosmtpd openssl python3" ;;
    bench)   echo "cmake g++ libbenchmark-dev libeigen3-dev libgsl-dev libmpfr-dev libsisl-dev libtbb-dev libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev" ;;
    test)    echo "libmpfr-dev libgsl-dev libeigen3-dev" ;;
    python)  echo "python3 python3-venv python3-pip python3-setuptools python3-cffi python3-numpy python3-pytest python3-matplotlib" ;;
    fuzz)    echo "cmake clang libclang-rt-14-dev" ;;
    docs)    echo "doxygen python3" ;;
    windows) echo "g++-mingw-w64-i686 wine wine32:i386 libgnutls30:i386 googletest" ;;
    *) echo "deps.sh: unknown group '$1'" >&2; exit 2 ;;
  esac
}

missing=()
need_i386=0
for g in "$@"; do
  for p in $(pkgs_for "$g"); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
      [[ $p == *:i386 ]] && need_i386=1
    fi
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
