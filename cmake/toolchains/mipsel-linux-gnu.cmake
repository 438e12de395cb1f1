# mipsel (32-bit little-endian MIPS): Debian's mipsel-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(SPHERE_LINUX_TRIPLE mipsel-linux-gnu)
set(SPHERE_QEMU_CPU mipsel)
set(SPHERE_TARGET_NAME "mipsel (32-bit little-endian MIPS)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
