# ppc64el (64-bit little-endian POWER): Debian's powerpc64le-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(SPHERE_LINUX_TRIPLE powerpc64le-linux-gnu)
set(SPHERE_QEMU_CPU ppc64le)
set(SPHERE_TARGET_NAME "ppc64el (64-bit little-endian POWER)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
