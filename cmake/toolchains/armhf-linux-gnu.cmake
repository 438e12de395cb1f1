# armhf (32-bit ARMv7, hardware floating point): Debian's arm-linux-gnueabihf cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SPHERE_LINUX_TRIPLE arm-linux-gnueabihf)
set(SPHERE_QEMU_CPU arm)
set(SPHERE_TARGET_NAME "armhf (32-bit ARMv7, hardware floating point)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
