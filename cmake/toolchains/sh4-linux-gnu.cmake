# sh4 (32-bit SuperH): Debian's sh4-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR sh4)
set(SPHERE_LINUX_TRIPLE sh4-linux-gnu)
set(SPHERE_QEMU_CPU sh4)
set(SPHERE_TARGET_NAME "sh4 (32-bit SuperH)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
