# armel (32-bit ARMv5TE, software floating point): Debian's arm-linux-gnueabi cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(SPHERE_LINUX_TRIPLE arm-linux-gnueabi)
set(SPHERE_QEMU_CPU arm)
set(SPHERE_TARGET_NAME "armel (32-bit ARMv5TE, software floating point)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
