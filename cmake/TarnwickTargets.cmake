# Helpers that every subsystem's CMakeLists uses to declare its tests, fuzz targets and benchmarks.
#
#   tarnwick_native_test(<name> SOURCES ... [LIBS ...])   pure code, native tree, sanitizers on
#   tarnwick_wine_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...] [WINDOWS])
#                                                        Windows tree, run under Wine (one ctest entry);
#                                                        WINDOWS: it needs focus or the foreground, so it
#                                                        runs alone, never beside another test's windows
#   tarnwick_fuzz_target(<name> SOURCES ... [LIBS ...] [SECONDS s])
#                                                        native tree with clang: libFuzzer, bounded run
#   tarnwick_bench(<name> SOURCES ... [LIBS ...])        built in the tree it fits; never a test

include(CMakeParseArguments)

function(tarnwick_native_test name)
  if(NOT TARNWICK_NATIVE OR NOT TARNWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS native)
endfunction()

function(tarnwick_wine_test name)
  if(NOT TARNWICK_WINDOWS OR NOT TARNWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "WINDOWS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  # A process that crashes under Wine's debugger may still end with exit code 0: its report fails the test.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "wine;${T_LABELS}"
                       FAIL_REGULAR_EXPRESSION "wine: Unhandled ")
  if(T_WINDOWS)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

function(tarnwick_fuzz_target name)
  if(NOT TARNWICK_NATIVE OR NOT TARNWICK_FUZZ OR NOT TARNWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SECONDS)
    set(T_SECONDS 20)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${T_SECONDS} -timeout=10 -rss_limit_mb=2048 ${corpus})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_SECONDS}0 LABELS fuzz)
endfunction()

function(tarnwick_bench name)
  if(NOT TARNWICK_BENCH)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
endfunction()
