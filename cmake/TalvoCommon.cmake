# The compiler cache keys on paths relative to the clone, so that a clone at
# another path (CI's) finds what the work tree compiled, and it takes the
# headers of a file from the compiler's dependency list rather than running
# the preprocessor a second time.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

add_compile_options(-Wall -Wextra)
# A binary records only the shared libraries it uses: most tests never touch
# the magnifier, and FFmpeg's filter library brings some 140 libraries that
# every process start would load.
add_link_options(-Wl,--as-needed)
# lld links the sanitizer-built test programs in a third of the time ld.bfd
# takes; most of a warm build is linking.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TALVO_HAVE_LLD)
if(TALVO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Our shared libraries call their own functions directly: a library's
# vtables and calls then need no symbol lookup when a process starts.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")

# The clang fuzz build (CMakePresets.json, preset "fuzz"): every library is
# instrumented for libFuzzer; the fuzz targets link its driver.
option(TALVO_FUZZ "Build the libFuzzer targets of tests/fuzz with clang" OFF)
if(TALVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TALVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# talvo_expose_headers(<target> <folder under src/>...)
# A library's users include its headers as "<folder>/X.h" and see nothing
# else of src/: each target gets an include root in the build tree that
# links only its own folders, so a file can include only what it links.
function(talvo_expose_headers target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

option(TALVO_TESTS_PER_CASE
       "One CTest test per GoogleTest case; by default one per test program, which starts a process per program instead of per case"
       OFF)

# talvo_add_gtest(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>]
#                 [ENVIRONMENT <NAME=value...>] [PROPERTIES <test properties...>])
# By default the program is one CTest test named <name> that runs all its
# cases in one process, within TIMEOUT (300 s unless given); with
# TALVO_TESTS_PER_CASE every case is a test of its own, each within TIMEOUT.
# A program given 600 s or more is labelled "slow", so that `ctest -LE slow`
# is a quick loop.
# PROPERTIES are added to every test (for example FIXTURES_REQUIRED);
# ENVIRONMENT adds variables beside the LSan suppressions every test gets.
function(talvo_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} talvo_test_paths GTest::gtest GTest::gtest_main
                        Threads::Threads)
  # Test code is not where the time of a test goes: it compiles unoptimised,
  # the code under test keeps the build's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  set(environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp" ${ARG_ENVIRONMENT})
  if(TALVO_TESTS_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}" ${ARG_PROPERTIES})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}"
                         ${ARG_PROPERTIES})
    talvo_mark_slow_test(${name} ${ARG_TIMEOUT})
  endif()
endfunction()

# talvo_mark_slow_test(<test> <timeout>)
# A test allowed 600 s or more gets the label "slow", and starts before the
# short ones (its timeout is its cost), so a long test does not end the run
# alone on one core.
function(talvo_mark_slow_test test timeout)
  if(timeout GREATER_EQUAL 600)
    set_property(TEST ${test} APPEND PROPERTY LABELS slow)
    set_tests_properties(${test} PROPERTIES COST ${timeout})
  endif()
endfunction()

# talvo_add_program_gtest(<name> <talvo_add_gtest arguments>...)
# A test that installs the built program tree into scratch folders and runs
# talvo-batch there: it knows the cmake command and builds after the program
# and its data folder.
function(talvo_add_program_gtest name)
  talvo_add_gtest(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE TALVO_CMAKE_COMMAND="${CMAKE_COMMAND}")
  foreach(dependency talvo-batch talvo-data)
    if(TARGET ${dependency})
      add_dependencies(${name} ${dependency})
    endif()
  endforeach()
endfunction()

# talvo_front_libraries(<target> <library>...)
# The dynamic loader looks each symbol up along the process's library list,
# library by library, so a library that binds thousands of symbols at start
# (mostly a C++ library's own vtables) costs least near the front. Puts the
# libraries first in the list of <target>: a CMake target, or a file-name
# pattern of a system library, which must be one that <target> loads anyway,
# directly or through its libraries. A pattern that matches nothing is
# skipped. libm comes before libc so that the functions both export still
# bind to libm.
function(talvo_front_libraries target)
  if(TALVO_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  set(files)
  foreach(library ${ARGN})
    if(TARGET ${library})
      list(APPEND files "$<TARGET_FILE:${library}>")
      continue()
    endif()
    set(found)
    foreach(dir ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
      file(GLOB matches LIST_DIRECTORIES false ${dir}/${library})
      foreach(match ${matches})
        string(LENGTH "${match}" length)
        if(NOT found OR length LESS found_length)
          set(found ${match})
          set(found_length ${length})
        endif()
      endforeach()
      if(found)
        break()
      endif()
    endforeach()
    if(found)
      list(APPEND files ${found})
    endif()
  endforeach()
  if(files)
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${files} "LINKER:--pop-state")
  endif()
endfunction()
