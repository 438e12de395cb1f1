# alpha (64-bit Alpha): Debian's alpha-linux-gnu cross compiler; programs and tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(SPHERE_LINUX_TRIPLE alpha-linux-gnu)
set(SPHERE_QEMU_CPU alpha)
set(SPHERE_TARGET_NAME "alpha (64-bit Alpha)")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
# Without linker relaxation: relaxed, the linker resolves the C library's weak reference to
# __ehdr_start to 0 before it defines the symbol, and a static program's start-up then finds
# no program headers and no thread-local storage, and faults at once.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-relax")
