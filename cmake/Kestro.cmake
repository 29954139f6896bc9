# Shared build rules: warnings, sanitizers, and helpers for libraries, tests and fuzzers.

set(KESTRO_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KESTRO_WARNINGS -Wshadow=local)
endif()
if(KESTRO_WERROR)
  list(APPEND KESTRO_WARNINGS -Werror)
endif()

if(KESTRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis of optimised code loses track under the sanitizers' instrumentation and
    # takes the standard library's own members for uninitialised (std::regex's std::function); the
    # normal build keeps this warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(KESTRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Undefined behaviour ends a run as a crash does, so that the fuzzer keeps the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kestro_library(<name> [STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Public headers live in <folder>/include.
function(kestro_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KESTRO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# What a test that starts a virtual X server and a program under it costs: one processor (its
# program, X server and script together keep about half of one busy, the rest of the time they wait
# for each other), so that `ctest -j N` runs no more of them at once than N processors serve, and up
# to 15 minutes (a sanitizer build on a busy machine runs such a test for minutes; its waits give up
# well before, saying what they waited for). Timed states run on a held clock (tests/README.md), so
# a program starved of the processor still shows each of them. `ctest -j` starts tests in falling
# order of COST (where it has no times of an earlier run, as in a fresh clone): such tests go before
# the quick ones, and the longest of them (COST in seconds, about what it takes in the sanitizer
# build) first, so that none of them is left running alone at the end. They carry the label
# "program" (`ctest -LE program` leaves them out).
set(KESTRO_PROGRAM_TEST_PROPERTIES PROCESSORS 1 TIMEOUT 900 COST 60 LABELS program)

# kestro_program_script(<name> <script> <screenshots> [COST seconds] [ARGS ...])
# A test script under CMAKE_CURRENT_SOURCE_DIR that starts a virtual X server and programs under it,
# run as `<script> <build folder> <build folder>/screenshots/<screenshots> ARGS...`; it exits with 77
# to be skipped (no X server or tool it needs).
function(kestro_program_script name script screenshots)
  cmake_parse_arguments(A "" "COST" "ARGS" ${ARGN})
  add_test(NAME ${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${PROJECT_BINARY_DIR}
                   ${PROJECT_BINARY_DIR}/screenshots/${screenshots} ${A_ARGS})
  set(cost)
  if(A_COST)
    set(cost COST ${A_COST})
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 ${KESTRO_PROGRAM_TEST_PROPERTIES} ${cost})
endfunction()

# kestro_test(<name> SOURCES ... LIBS ... [ENV VAR=value ...] [PREFIX prefix] [FILTER gtest-filter]
#             [PROGRAM [COST seconds]])
# One GoogleTest program; its cases (those FILTER selects) are registered with CTest one by one,
# their names after PREFIX. PROGRAM: each case starts an X server and a program
# (KESTRO_PROGRAM_TEST_PROPERTIES; COST for each case where they take longer than most).
function(kestro_test name)
  cmake_parse_arguments(A "PROGRAM" "PREFIX;FILTER;COST" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${KESTRO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} kestro_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KESTRO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    KESTRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(props DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(A_PREFIX)
    list(APPEND props TEST_PREFIX ${A_PREFIX})
  endif()
  if(A_FILTER)
    list(APPEND props TEST_FILTER ${A_FILTER})
  endif()
  set(test_props)
  if(A_ENV)
    list(APPEND test_props ENVIRONMENT "${A_ENV}")
  endif()
  if(A_PROGRAM)
    list(APPEND test_props ${KESTRO_PROGRAM_TEST_PROPERTIES})
    if(A_COST)
      list(APPEND test_props COST ${A_COST})
    endif()
  endif()
  if(test_props)
    list(APPEND props PROPERTIES ${test_props})
  endif()
  gtest_discover_tests(${name} ${props})
  set_property(GLOBAL APPEND PROPERTY KESTRO_TEST_TARGETS ${name})
endfunction()

# kestro_fuzzer(<name> SOURCES ... LIBS ... [CORPUS dir])
# Built only with KESTRO_FUZZ; scripts/fuzz runs each briefly.
function(kestro_fuzzer name)
  if(NOT KESTRO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KESTRO_FUZZ_TARGETS ${name})
  if(A_CORPUS)
    set_target_properties(${name} PROPERTIES KESTRO_CORPUS ${A_CORPUS})
  endif()
endfunction()
