# mips64el (64-bit little-endian MIPS): Debian's mips64el-linux-gnuabi64 cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(SPHERE_LINUX_TRIPLE mips64el-linux-gnuabi64)
set(SPHERE_QEMU_CPU mips64el)
set(SPHERE_TARGET_NAME "mips64el (64-bit little-endian MIPS)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
