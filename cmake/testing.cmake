# Test executables follow one pattern: <library>_test, or <library>_<part>_test where a
# library's tests need more than one program.
if(BUILD_TESTING)
  # GoogleTest is built from Debian's source package so that every build flavour
  # (sanitizers, other targets) links a matching copy.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  if(NOT TARGET gtest)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  endif()
  include(GoogleTest)

  # The test programs, the test support and GoogleTest are built for a short build rather
  # than for speed: -O1 and no debug information, in about two thirds of the time -O3 -g
  # takes. The program and the project's libraries keep the build's own flags: the tests, the
  # package checks and the comparisons check their bytes. _FORTIFY_SOURCE stays in force: it
  # needs only some optimisation.
  if(NOT SPHERE_SANITIZE AND NOT SPHERE_FUZZ)
    set(SPHERE_TEST_CODE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1;-g0>")
    foreach(target gtest gtest_main gmock gmock_main)
      target_compile_options(${target} PRIVATE ${SPHERE_TEST_CODE_OPTIONS})
    endforeach()
  endif()

  # Benchmarks build natively only, never under the sanitizers.
  if(NOT SPHERE_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
    find_package(benchmark QUIET)
  endif()
endif()

# sphere_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABEL <label>])
# One GoogleTest executable; each of its tests becomes a CTest test, labelled for ctest -L.
function(sphere_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} sphere_warnings GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${T_NAME} PRIVATE ${SPHERE_TEST_CODE_OPTIONS})
  # One translation unit per program: most of a test file's compile time is the GoogleTest
  # headers, which the program's files then share.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON)
  # Where the toolchain runs test programs its own way (SPHERE_TEST_EMULATOR), the
  # discovery and the tests run that way.
  if(SPHERE_TEST_EMULATOR)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${SPHERE_TEST_EMULATOR}")
  endif()
  set(_label "")
  if(T_LABEL)
    set(_label LABELS ${T_LABEL})
  endif()
  # Discovery runs the program: where it cannot run, the program is only built.
  if(SPHERE_NOT_RUN_BECAUSE)
    return()
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600 ${_label})
endfunction()

# sphere_add_benchmark(NAME <name> SOURCES <files...> LIBS <targets...>): not run by CTest;
# built only where Google Benchmark was found.
function(sphere_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(benchmark_FOUND)
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} sphere_warnings benchmark::benchmark)
  endif()
endfunction()
