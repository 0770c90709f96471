"""Finds and loads libgeokern and its public headers.

Where the library comes from, first match wins:

  GEOKERN_LIBRARY   the shared library file itself (an install or a build
                    tree, for example build/dev/geokern/libgeokern.so);
  GEOKERN_PREFIX    an install prefix (lib/, lib64/ or lib/<triplet>/);
  pkg-config        the libdir of geokern.pc (honours PKG_CONFIG_PATH);
  /usr/local, /usr  the usual prefixes.

The headers are taken from GEOKERN_INCLUDE when set, else from the include
directory beside the library's lib directory (an install), else from the
source tree a CMake build tree was configured from (its CMakeCache.txt).
"""

from __future__ import annotations

import glob
import os
import shutil
import subprocess

import cffi

from ._headers import Header

_LIBNAMES = ("libgeokern.so.1", "libgeokern.so", "libgeokern.dylib")


class LoadError(ImportError):
    """libgeokern or its headers could not be found."""


def _libdirs(prefix: str):
    yield os.path.join(prefix, "lib")
    yield os.path.join(prefix, "lib64")
    yield from sorted(glob.glob(os.path.join(prefix, "lib", "*-linux-gnu*")))


def _in_dirs(dirs):
    for d in dirs:
        for name in _LIBNAMES:
            path = os.path.join(d, name)
            if os.path.exists(path):
                return path
    return None


def _pkgconfig_libdir():
    if not shutil.which("pkg-config"):
        return None
    try:
        out = subprocess.run(["pkg-config", "--variable=libdir", "geokern"], capture_output=True,
                             text=True, timeout=10, check=False)
    except (OSError, subprocess.SubprocessError):
        return None
    return out.stdout.strip() if out.returncode == 0 and out.stdout.strip() else None


def find_library() -> str:
    explicit = os.environ.get("GEOKERN_LIBRARY")
    if explicit:
        if not os.path.exists(explicit):
            raise LoadError(f"GEOKERN_LIBRARY={explicit}: no such file")
        return os.path.realpath(explicit)
    prefix = os.environ.get("GEOKERN_PREFIX")
    if prefix:
        found = _in_dirs(_libdirs(prefix))
        if not found:
            raise LoadError(f"GEOKERN_PREFIX={prefix}: no libgeokern under its lib directories")
        return os.path.realpath(found)
    candidates = []
    pc = _pkgconfig_libdir()
    if pc:
        candidates.append(pc)
    for p in ("/usr/local", "/usr"):
        candidates.extend(_libdirs(p))
    found = _in_dirs(candidates)
    if not found:
        raise LoadError("libgeokern not found: set GEOKERN_LIBRARY to the library file or "
                        "GEOKERN_PREFIX to its install prefix")
    return os.path.realpath(found)


def _source_tree_of_build(libpath: str):
    d = os.path.dirname(libpath)
    while True:
        cache = os.path.join(d, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith("CMAKE_HOME_DIRECTORY:"):
                        return line.split("=", 1)[1].strip()
            return None
        parent = os.path.dirname(d)
        if parent == d:
            return None
        d = parent


def find_include_dirs(libpath: str) -> list[str]:
    explicit = os.environ.get("GEOKERN_INCLUDE")
    if explicit:
        dirs = [d for d in explicit.split(os.pathsep) if d]
    else:
        dirs = []
        d = os.path.dirname(libpath)
        for up in (os.path.join(d, "..", "include"), os.path.join(d, "..", "..", "include")):
            if os.path.exists(os.path.join(up, "geokern", "geokern.h")):
                dirs.append(os.path.normpath(up))
                break
        if not dirs:
            src = _source_tree_of_build(libpath)
            if src:  # the public include directories of the source tree
                dirs = sorted(glob.glob(os.path.join(src, "geokern", "include"))
                              + glob.glob(os.path.join(src, "geokern", "*", "include"))
                              + glob.glob(os.path.join(src, "platform", "*", "include")))
    if not any(os.path.exists(os.path.join(d, "geokern", "geokern.h")) for d in dirs):
        raise LoadError(f"the headers of {libpath} were not found: set GEOKERN_INCLUDE")
    return dirs


def _find_header(dirs, rel):
    for d in dirs:
        if os.path.exists(os.path.join(d, rel)):
            return os.path.join(d, rel)
    return None


class Loaded:
    """The cffi handles, the header macros and where they came from."""

    def __init__(self):
        self.library_path = find_library()
        self.include_dirs = find_include_dirs(self.library_path)
        self.header = Header()
        self.header.read(_find_header(self.include_dirs, "geokern/geokern.h"), self.include_dirs)
        sc = _find_header(self.include_dirs, "splinecore/splinecore.h")
        if sc:
            self.header.read(sc, self.include_dirs)
        self.ffi = cffi.FFI()
        self.ffi.cdef(self.header.cdef())
        self.lib = self.ffi.dlopen(self.library_path)
        # splinecore is a dependency of libgeokern and already loaded with it;
        # opening it by its soname finds that copy (the trace is per process).
        self.kernel = None
        if sc:
            libdir = os.path.dirname(self.library_path)
            for name in (os.path.join(libdir, "libsplinecore.so.1"), "libsplinecore.so.1"):
                try:
                    self.kernel = self.ffi.dlopen(name)
                    break
                except OSError:
                    continue


_loaded = None


def loaded() -> Loaded:
    global _loaded
    if _loaded is None:
        _loaded = Loaded()
    return _loaded
