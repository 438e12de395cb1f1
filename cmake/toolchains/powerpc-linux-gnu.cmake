# powerpc (32-bit big-endian POWER): Debian's powerpc-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(SPHERE_LINUX_TRIPLE powerpc-linux-gnu)
set(SPHERE_QEMU_CPU ppc)
set(SPHERE_TARGET_NAME "powerpc (32-bit big-endian POWER)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
