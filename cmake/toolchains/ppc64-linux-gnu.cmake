# ppc64 (64-bit big-endian POWER, ELFv1): Debian's powerpc64-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(SPHERE_LINUX_TRIPLE powerpc64-linux-gnu)
set(SPHERE_QEMU_CPU ppc64)
set(SPHERE_TARGET_NAME "ppc64 (64-bit big-endian POWER, ELFv1)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
