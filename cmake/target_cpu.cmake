# The target's CPU, classified here once for every file that asks: SPHERE_CPU is Debian's
# name for the architecture (amd64, i386, arm64, armhf, ppc64el, s390x, ...; also for a
# Windows target), and SPHERE_CPU_X86 says whether it is x86, 32 or 64 bits. The processor
# name alone cannot tell armhf from armel, whose CPUs are alike: a Linux cross toolchain's
# triplet, Debian's multiarch name, decides there.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(SPHERE_CPU amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|X86)$")
  set(SPHERE_CPU i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(SPHERE_CPU arm64)
elseif(SPHERE_LINUX_TRIPLE STREQUAL "arm-linux-gnueabihf")
  set(SPHERE_CPU armhf)
elseif(SPHERE_LINUX_TRIPLE STREQUAL "arm-linux-gnueabi")
  set(SPHERE_CPU armel)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "ppc64le")
  set(SPHERE_CPU ppc64el)
else()
  set(SPHERE_CPU ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(SPHERE_CPU MATCHES "^(amd64|i386)$")
  set(SPHERE_CPU_X86 ON)
else()
  set(SPHERE_CPU_X86 OFF)
endif()
