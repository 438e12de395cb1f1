# Debian's full hardening set (hardening=+all) for every optimised Linux build that is not
# a sanitizer, fuzz or coverage build (whose counters need the true source paths), native
# or cross: this file is the one place for it, so that each toolchain file inherits it.
# _FORTIFY_SOURCE works only with optimisation, so it is given to the optimised
# configurations alone. The Windows builds are PE programs: their counterparts (DEP, ASLR,
# high-entropy addresses) are the linker's defaults there.
# -g in every configuration, a plain one (no build type) too: the package keeps the debug
# information apart from the stripped program; it does not change the generated code.
# -ffile-prefix-map: no build or source directory in the output, so that two builds in
# different directories give the same bytes (the build tree last: it may lie inside the
# source tree, and the last matching map wins).
if(NOT CMAKE_SYSTEM_NAME STREQUAL Linux OR SPHERE_SANITIZE OR SPHERE_FUZZ OR SPHERE_COVERAGE)
  return()
endif()
set(_sphere_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
# Not on 32-bit x86: there Debian's static C library holds __memset_chk as non-PIC code
# calling the IFUNC memset, which a static PIE cannot link.
if(NOT SPHERE_CPU STREQUAL i386)
  add_compile_options($<${_sphere_optimised}:-D_FORTIFY_SOURCE=2>)
endif()
# GCC has no stack protector for Alpha and PA-RISC, and no stack-clash protection where the
# stack grows upward (PA-RISC): there they are left out, as Debian leaves them out of its
# own packages for those CPUs.
include(CheckCXXCompilerFlag)
set(CMAKE_REQUIRED_FLAGS -Werror)
check_cxx_compiler_flag(-fstack-protector-strong SPHERE_STACK_PROTECTOR)
check_cxx_compiler_flag(-fstack-clash-protection SPHERE_STACK_CLASH_PROTECTION)
unset(CMAKE_REQUIRED_FLAGS)
add_compile_options(
  $<$<BOOL:${SPHERE_STACK_PROTECTOR}>:-fstack-protector-strong>
  $<$<BOOL:${SPHERE_STACK_CLASH_PROTECTION}>:-fstack-clash-protection>
  -g
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
# Control-flow protection (CET: endbr landing pads, shadow-stack compatible) exists on x86 only.
if(SPHERE_CPU_X86)
  add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
set(SPHERE_HARDENED ON)  # the tests check it
