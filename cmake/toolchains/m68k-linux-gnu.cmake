# m68k (Motorola 68020 and later, big-endian): Debian's m68k-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(SPHERE_LINUX_TRIPLE m68k-linux-gnu)
set(SPHERE_QEMU_CPU m68k)
set(SPHERE_TARGET_NAME "m68k (Motorola 68020 and later, big-endian)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
# With a frame pointer: GCC 12's unwind information for some 68k functions compiled without
# one is wrong, and a C++ exception thrown through them ends in std::terminate or crashes
# the unwinder (the fpu's traps through the tests' callers at -O1 and -O2).
set(CMAKE_C_FLAGS_INIT "-fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_INIT "-fno-omit-frame-pointer")
