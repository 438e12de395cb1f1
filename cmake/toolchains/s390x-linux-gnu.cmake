# s390x (64-bit, big-endian): Debian's s390x-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# The target's libraries and packages live under Debian's cross root, never among the host's.
# Headers may come from the host too: the tests use Boost's header-only parts, which are the
# same for every architecture and have no cross package.
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# CTest and gtest_discover_tests run every test binary through this.
find_program(SPHERE_QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SPHERE_QEMU_S390X};-L;/usr/s390x-linux-gnu"
    CACHE STRING "Runs s390x (64-bit, big-endian) programs on this host")
