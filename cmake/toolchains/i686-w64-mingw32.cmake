# Windows x86 (32-bit): Debian's MinGW-w64 cross compiler with the POSIX thread model;
# programs and tests run under Wine where this host can start 32-bit Windows programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(SPHERE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
