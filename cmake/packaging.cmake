# The Windows release: `cpack -G ZIP` makes sphere-<version>-win64.zip (win32 for x86)
# holding sphere.exe, a short text on how to run it and the license.
if(WIN32)
  install(TARGETS sphere RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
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

# Installation (the program, its manual page and its documents) and the Debian package of
# the target's architecture: `cmake --install <build> --prefix P`, `cpack -G DEB` in the
# build tree. The package is one Debian accepts: a maintainer, a copyright file, the
# changelog and the manual page compressed with gzip -9n, the program stripped, and the
# same bytes from the same commit wherever and whenever it is built.
include(GNUInstallDirs)
set(_sphere_debian ${PROJECT_SOURCE_DIR}/packaging/debian)
set(_sphere_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/sphere)
set(_sphere_package_dir ${PROJECT_BINARY_DIR}/packaging)

# The changelog's newest entry gives the package's version, which must be the project's,
# its maintainer and the date that a build outside a git checkout is stamped with.
file(STRINGS ${_sphere_debian}/changelog _sphere_changelog)
list(GET _sphere_changelog 0 _sphere_changelog_head)
if(NOT _sphere_changelog_head MATCHES "^sphere \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not version ${PROJECT_VERSION}:"
                      " ${_sphere_changelog_head}")
endif()
list(FILTER _sphere_changelog INCLUDE REGEX "^ -- ")
list(GET _sphere_changelog 0 _sphere_changelog_trailer)
string(REGEX REPLACE "^ -- (.*>)  (.*)$" "\\1" _sphere_maintainer "${_sphere_changelog_trailer}")
string(REGEX REPLACE "^ -- (.*>)  (.*)$" "\\2" SPHERE_CHANGELOG_DATE "${_sphere_changelog_trailer}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sphere_debian}/changelog ${PROJECT_SOURCE_DIR}/LICENSE)

# The machine-readable copyright file, its license text taken from LICENSE (Expat is the
# MIT license's name there): each paragraph indented by one space, empty lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _sphere_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${_sphere_license}")
set(_sphere_copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" _sphere_license_terms "${_sphere_license}")
string(REGEX REPLACE "\n+$" "" _sphere_license_terms "${_sphere_license_terms}")
string(REPLACE "\n\n" "\n.\n" _sphere_license_terms "${_sphere_license_terms}")
string(REPLACE "\n" "\n " _sphere_license_terms " ${_sphere_license_terms}")
file(GENERATE OUTPUT ${_sphere_package_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: sphere

Files: *
Copyright: ${_sphere_copyright_holder}
License: Expat
${_sphere_license_terms}
")

# gzip -9n: the best compression, and neither the file's name nor its time in the output.
foreach(_sphere_doc man/sphere.1 packaging/debian/changelog)
  get_filename_component(_sphere_name ${_sphere_doc} NAME)
  add_custom_command(OUTPUT ${_sphere_package_dir}/${_sphere_name}.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${_sphere_doc} > ${_sphere_package_dir}/${_sphere_name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${_sphere_doc} VERBATIM)
endforeach()
add_custom_target(sphere_documents ALL
  DEPENDS ${_sphere_package_dir}/sphere.1.gz ${_sphere_package_dir}/changelog.gz)

# The program's debug information, kept apart from the stripped program in the package:
# <build>/debug/.build-id/<xx>/<rest>.debug, where debuggers find it by the program's build
# ID (gdb: set debug-file-directory <build>/debug).
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debug/sphere.stamp
  COMMAND ${CMAKE_COMMAND} -D program=$<TARGET_FILE:sphere> -D readelf=${CMAKE_READELF}
          -D objcopy=${CMAKE_OBJCOPY} -D out=${PROJECT_BINARY_DIR}/debug
          -P ${PROJECT_SOURCE_DIR}/cmake/keep_debug_info.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/debug/sphere.stamp
  DEPENDS sphere ${PROJECT_SOURCE_DIR}/cmake/keep_debug_info.cmake VERBATIM)
add_custom_target(sphere_debug_info ALL DEPENDS ${PROJECT_BINARY_DIR}/debug/sphere.stamp)

# Modes fixed whatever the builder's umask: 755 for directories and the program, 644 for the rest.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS sphere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_sphere_package_dir}/sphere.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_sphere_package_dir}/copyright ${_sphere_package_dir}/changelog.gz DESTINATION ${_sphere_doc_dir})
# lintian's overrides follow how the program is linked: static PIE, or plain static.
if(SPHERE_STATIC_PROGRAM AND NOT SPHERE_LINKS_STATIC_PIE)
  set(_sphere_overrides ${_sphere_debian}/lintian-overrides-static)
else()
  set(_sphere_overrides ${_sphere_debian}/lintian-overrides-static-pie)
endif()
install(FILES ${_sphere_overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME sphere)

# cpack reads this when it starts: the time every file in the package is stamped with is
# SOURCE_DATE_EPOCH where the builder sets it, else the last commit's in a git checkout,
# else the changelog's newest entry.
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_time.cmake.in ${_sphere_package_dir}/package_time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${_sphere_package_dir}/package_time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_member_modes.cmake)

set(CPACK_PACKAGE_NAME sphere)
set(CPACK_PACKAGE_VENDOR "The sphere developers")
set(CPACK_PACKAGE_CONTACT "${_sphere_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "volume and surface area of a sphere, in 80-bit extended precision")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sphere)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_sphere_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SPHERE_CPU})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# The program is linked statically: it depends on no package, not even the C library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Asks for a radius (in Czech), computes the volume and the surface area of a\nsphere in 80-bit extended software arithmetic and prints them on three\nlabelled lines. Its output is the same, byte for byte, on every processor.")
include(CPack)
