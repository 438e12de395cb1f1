# sparc64 (64-bit SPARC, big-endian): Debian's sparc64-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(SPHERE_LINUX_TRIPLE sparc64-linux-gnu)
set(SPHERE_QEMU_CPU sparc64)
set(SPHERE_TARGET_NAME "sparc64 (64-bit SPARC, big-endian)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
