# mips (32-bit big-endian MIPS): Debian's mips-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(SPHERE_LINUX_TRIPLE mips-linux-gnu)
set(SPHERE_QEMU_CPU mips)
set(SPHERE_TARGET_NAME "mips (32-bit big-endian MIPS)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
