# riscv64 (64-bit RISC-V): Debian's riscv64-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SPHERE_LINUX_TRIPLE riscv64-linux-gnu)
set(SPHERE_QEMU_CPU riscv64)
set(SPHERE_TARGET_NAME "riscv64 (64-bit RISC-V)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
