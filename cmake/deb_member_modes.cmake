# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): cpack gives the
# .deb's ar members (debian-binary, control.tar.*, data.tar.*) the modes its files got on
# disk, which follow the builder's umask; each is set to 644 in place, as dpkg-deb has it.

# The ASCII field of length bytes at offset, read as hexadecimal (binary-safe) and decoded.
function(_sphere_read_field package offset length result)
  file(READ "${package}" hex OFFSET ${offset} LIMIT ${length} HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(text "")
  foreach(byte IN LISTS bytes)
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND text "${char}")
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  set(offset 8)  # after "!<arch>\n"
  while(offset LESS size)
    # A member's header: name 16, mtime 12, uid 6, gid 6, mode 8, size 10, "`\n".
    math(EXPR mode_offset "${offset} + 40")
    math(EXPR size_offset "${offset} + 48")
    _sphere_read_field("${package}" ${mode_offset} 8 mode)
    _sphere_read_field("${package}" ${size_offset} 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT mode MATCHES "^100[0-7][0-7][0-7]  $" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at offset ${offset}")
    endif()
    if(NOT mode STREQUAL "100644  ")
      execute_process(COMMAND printf "100644  "
                      COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
