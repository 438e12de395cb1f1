# m68k (Motorola 68020 and later, big-endian): Debian's m68k-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(SPHERE_LINUX_TRIPLE m68k-linux-gnu)
set(SPHERE_QEMU_CPU m68k)
set(SPHERE_TARGET_NAME "m68k (Motorola 68020 and later, big-endian)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
