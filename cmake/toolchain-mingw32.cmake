# Cross toolchain for the 32-bit Windows build: Debian's mingw-w64 GCC for
# i686 with the posix thread model (the win32 model has no std::mutex,
# which GoogleTest needs), SSE2 arithmetic instead of the x87 unit (so
# doubles are rounded exactly as on x86-64) and a static run time (the
# binaries then need only KERNEL32 and msvcrt). Tests run under wine
# through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(GK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${GK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${GK_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${GK_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${GK_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${GK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

get_filename_component(_gk_source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_gk_source_root}/scripts/wine-run.sh)
