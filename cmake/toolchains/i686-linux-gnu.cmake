# 32-bit x86 (i686): the host's GCC with Debian's multilib packages (g++ -m32).
# long double is the x87 80-bit format here, so the x87 comparison tests run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# Debian's gcc-multilib only adds the link /usr/include/asm -> x86_64-linux-gnu/asm, and it
# conflicts with the AArch64 cross compiler; we take gcc-12-multilib and give -m32 the same
# kernel headers through a link of our own in the build tree.
set(_sphere_i686_include "${CMAKE_BINARY_DIR}/i686-include")
if(NOT EXISTS "${_sphere_i686_include}/asm")
  file(MAKE_DIRECTORY "${_sphere_i686_include}")
  file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm "${_sphere_i686_include}/asm" SYMBOLIC)
endif()
set(CMAKE_C_FLAGS_INIT "-m32 -idirafter ${_sphere_i686_include}")
set(CMAKE_CXX_FLAGS_INIT "-m32 -idirafter ${_sphere_i686_include}")

# A kernel without 32-bit support (some VMs) cannot exec the tests: run them under qemu-i386.
# The probe is the 32-bit dynamic loader itself, which libc6-i386 installs. A kernel that runs
# them can still have them run under qemu-i386 (-DSPHERE_FORCE_QEMU=ON), so that both ways are
# tested on one machine.
execute_process(COMMAND /lib/ld-linux.so.2 --version
                RESULT_VARIABLE _sphere_i686_native OUTPUT_QUIET ERROR_QUIET)
if(SPHERE_FORCE_QEMU OR NOT _sphere_i686_native EQUAL 0)
  find_program(SPHERE_QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SPHERE_QEMU_I386}" CACHE STRING "Runs 32-bit programs on this host")
endif()
