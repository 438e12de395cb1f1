# What the Linux cross toolchains share: Debian's cross compiler for SPHERE_LINUX_TRIPLE,
# and qemu-user for SPHERE_QEMU_CPU to run the programs and tests. A triplet's file sets
# CMAKE_SYSTEM_PROCESSOR, those two and SPHERE_TARGET_NAME (how the emulator's cache entry
# names the target's programs), then includes this one. A target whose programs cannot run
# here also sets SPHERE_NOT_RUN_BECAUSE: its tests that would run them are not registered.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${SPHERE_LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SPHERE_LINUX_TRIPLE}-g++)

# The target's libraries and packages live under Debian's cross root, never among the host's.
# Headers may come from the host too: the tests use Boost's header-only parts, which are the
# same for every architecture and have no cross package.
set(CMAKE_FIND_ROOT_PATH /usr/${SPHERE_LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# CTest and gtest_discover_tests run every test binary through this.
string(TOUPPER ${SPHERE_QEMU_CPU} _sphere_qemu_cpu)
find_program(SPHERE_QEMU_${_sphere_qemu_cpu} qemu-${SPHERE_QEMU_CPU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SPHERE_QEMU_${_sphere_qemu_cpu}};-L;/usr/${SPHERE_LINUX_TRIPLE}"
    CACHE STRING "Runs ${SPHERE_TARGET_NAME} programs on this host")
