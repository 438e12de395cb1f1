# s390x (64-bit, big-endian): Debian's s390x-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SPHERE_LINUX_TRIPLE s390x-linux-gnu)
set(SPHERE_QEMU_CPU s390x)
set(SPHERE_TARGET_NAME "s390x (64-bit, big-endian)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
