# AArch64: Debian's aarch64-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SPHERE_LINUX_TRIPLE aarch64-linux-gnu)
set(SPHERE_QEMU_CPU aarch64)
set(SPHERE_TARGET_NAME AArch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
