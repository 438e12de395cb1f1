# What both Windows toolchains share; SPHERE_MINGW_TRIPLE names the target.
set(CMAKE_C_COMPILER ${SPHERE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPHERE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SPHERE_MINGW_TRIPLE}-windres)

# The MinGW runtime, libgcc, libstdc++ and winpthread linked in: the .exe needs only the
# DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${SPHERE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The tests use Boost's header-only parts, which are the same for every target; they are
# reached through a directory of their own so that none of the host's C headers follow.
set(_sphere_boost_include "${CMAKE_BINARY_DIR}/boost-include")
if(NOT EXISTS "${_sphere_boost_include}/boost")
  file(MAKE_DIRECTORY "${_sphere_boost_include}")
  file(CREATE_LINK /usr/include/boost "${_sphere_boost_include}/boost" SYMBOLIC)
endif()
set(SPHERE_BOOST_INCLUDE_DIR "${_sphere_boost_include}" CACHE PATH "Boost headers for the Windows build")

# Programs run under Wine, in a prefix of the build tree's own, made here by a first
# start so that no test run has to pay for making it.
find_program(SPHERE_WINE wine REQUIRED)
set(SPHERE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
# A prefix made while Wine lacked its 32-bit half (Debian's wine32, whose loader is
# /usr/lib/wine/wine) has no 32-bit system DLLs and never starts a 32-bit program, even
# once the half is installed: it is made again then.
if(NOT CMAKE_IN_TRY_COMPILE AND EXISTS "${SPHERE_WINE_PREFIX}/system.reg" AND EXISTS /usr/lib/wine/wine
   AND NOT EXISTS "${SPHERE_WINE_PREFIX}/drive_c/windows/syswow64/kernel32.dll")
  message(STATUS "Removing the Wine prefix ${SPHERE_WINE_PREFIX}, made without 32-bit Wine")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${SPHERE_WINE_PREFIX} wineserver -k
                  OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE_RECURSE "${SPHERE_WINE_PREFIX}")
endif()
if(NOT CMAKE_IN_TRY_COMPILE AND NOT EXISTS "${SPHERE_WINE_PREFIX}/system.reg")
  message(STATUS "Making the Wine prefix ${SPHERE_WINE_PREFIX}")
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../wine_run.sh ${SPHERE_WINE_PREFIX} cmd.exe /c exit
                  OUTPUT_QUIET ERROR_QUIET)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../wine_run.sh;${SPHERE_WINE_PREFIX}"
    CACHE STRING "Runs Windows programs on this host")
# Test programs run again where Wine itself crashed ending them.
set(SPHERE_TEST_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../wine_test_run.sh;${SPHERE_WINE_PREFIX}")
