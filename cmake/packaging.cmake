# The Windows release: `cpack -G ZIP` makes sphere-<version>-win64.zip (win32 for x86)
# holding sphere.exe and a short text on how to run it.
if(WIN32)
  install(TARGETS sphere RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME "sphere-${PROJECT_VERSION}-win64")
  else()
    set(CPACK_PACKAGE_FILE_NAME "sphere-${PROJECT_VERSION}-win32")
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

# Installation (the program and its manual page) and the Debian package of the target's
# architecture: `cmake --install <build> --prefix P`, `cpack -G DEB` in the build tree.
include(GNUInstallDirs)
install(TARGETS sphere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/sphere.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's name for the target's architecture.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(_sphere_deb_architecture amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(_sphere_deb_architecture i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(_sphere_deb_architecture arm64)
else()
  set(_sphere_deb_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME sphere)
set(CPACK_PACKAGE_VENDOR "sphere developers")
set(CPACK_PACKAGE_CONTACT "sphere developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "volume and surface area of a sphere, in 80-bit extended precision")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sphere)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "sphere developers")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_sphere_deb_architecture})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The program is linked statically: it depends on no package, not even the C library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Asks for a radius (in Czech), computes the volume and the surface area of a sphere\nin 80-bit extended software arithmetic and prints them on three labelled lines,\nbyte for byte as the console program it was ported from.")
include(CPack)
