# hppa (PA-RISC, big-endian, the stack growing upward): Debian's hppa-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR hppa)
set(SPHERE_LINUX_TRIPLE hppa-linux-gnu)
set(SPHERE_QEMU_CPU hppa)
set(SPHERE_TARGET_NAME "hppa (PA-RISC, big-endian, the stack growing upward)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
