# sh4 (32-bit SuperH): Debian's sh4-linux-gnu cross compiler. Its programs and tests are built
# but not run: Debian 12's sh4 C library starts none of them under qemu-sh4 (the README says why).
set(CMAKE_SYSTEM_PROCESSOR sh4)
set(SPHERE_LINUX_TRIPLE sh4-linux-gnu)
set(SPHERE_QEMU_CPU sh4)
set(SPHERE_TARGET_NAME "sh4 (32-bit SuperH)")
set(SPHERE_NOT_RUN_BECAUSE "Debian 12's sh4 C library starts no program under qemu-sh4"
    CACHE STRING "Why this target's programs are built but not run")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
