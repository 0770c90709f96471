# Warnings for every target of the project. Linked as an INTERFACE target
# so that third-party code is never compiled with them. They are errors only
# where GEOKERN_WARNINGS_AS_ERRORS is on: in the project's own presets and
# CI, which know their compilers. A plain build with another compiler, whose
# new warnings nobody has seen yet, still builds.
option(GEOKERN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (on in every preset)" OFF)
add_library(gk_warnings INTERFACE)
if(MSVC)
  target_compile_options(gk_warnings INTERFACE /W4 $<$<BOOL:${GEOKERN_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(gk_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wcast-align
    $<$<COMPILE_LANGUAGE:CXX>:-Wmissing-declarations -Wold-style-cast -Wnon-virtual-dtor>
    $<$<COMPILE_LANGUAGE:C>:-Wmissing-prototypes -Wstrict-prototypes>
    $<$<BOOL:${GEOKERN_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

# Floating-point code generation shared by every target: no contraction of
# a*b+c into fused multiply-adds, so results are the same on every build
# and on every platform (the 32-bit Windows build computes in SSE2 too).
add_library(gk_fp INTERFACE)
if(NOT MSVC)
  target_compile_options(gk_fp INTERFACE -ffp-contract=off -fno-fast-math)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "i.86" OR CMAKE_CXX_COMPILER MATCHES "i686")
    target_compile_options(gk_fp INTERFACE -msse2 -mfpmath=sse)
  endif()
endif()
target_link_libraries(gk_warnings INTERFACE gk_fp)

# GCC 12 reports std::string copies and "literal" + std::string, inlined
# when optimising, as overlapping memcpy calls inside libstdc++ (GCC bug
# 105329), a false positive. Off for that compiler only, in every target.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(gk_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
