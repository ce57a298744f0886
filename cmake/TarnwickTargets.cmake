# Helpers that every subsystem's CMakeLists uses to declare its tests, fuzz targets and benchmarks.
#
#   tarnwick_native_test(<name> SOURCES ... [LIBS ...])   pure code, native tree, sanitizers on
#   tarnwick_wine_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [COST s] [LABELS ...] [WINDOWS]
#                      [ENTRIES <entry> <gtest filter> ...] [COSTS <entry> <s> ...])
#                                                        Windows tree, run under Wine: each ctest entry in a
#                                                        Wine world of its own (prefix, wineserver, X display:
#                                                        scripts/wine-group.sh), so entries run side by side.
#                                                        One entry, or with ENTRIES one per filter (named
#                                                        <name>_<entry>; the filters must not overlap) and
#                                                        <name>_rest for every test no filter includes; the
#                                                        rest entry first checks that the entries together
#                                                        run every test exactly once (scripts/entry-coverage.sh).
#                                                        An entry that runs no test fails.
#                                                        COST: about how many seconds an entry runs, so that
#                                                        ctest -j starts the long ones first (a fresh tree has
#                                                        no timings of its own); COSTS: per entry ("rest" too).
#                                                        WINDOWS: it shows windows (labelled "windows")
#   tarnwick_fuzz_target(<name> SOURCES ... [LIBS ...] [SECONDS s])
#                                                        native tree with clang: libFuzzer, bounded run
#   tarnwick_bench(<name> SOURCES ... [LIBS ...])        built in the tree it fits; never a test
#   tarnwick_precompiled(<kind> <target>...)             the targets reuse the precompiled headers of their
#                                                        kind (tests, afx, engine, app), compiled once a tree

include(CMakeParseArguments)

# The headers that almost every file of a kind includes, precompiled once per tree in a holder target
# (tw_pch_<kind>) whose result the kind's targets reuse. Every target of a tree compiles with the same
# flags, which reuse needs; a target with flags of its own (the stress kit, the driver) has no kind.
set(TARNWICK_PCH_tests <gtest/gtest.h> <gmock/gmock.h> <functional> <memory> <string> <thread> <vector>)
set(TARNWICK_PCH_afx <windows.h> <commctrl.h> ${CMAKE_SOURCE_DIR}/platform/afx/afx.h <functional> <memory> <string>
    <vector>)
set(TARNWICK_PCH_engine <windows.h> ${CMAKE_SOURCE_DIR}/engine/core/CpuEngine.h <functional> <memory> <string>
    <vector>)
# The windows see the engine through its interface only; the application object includes the engine itself.
set(TARNWICK_PCH_app ${TARNWICK_PCH_afx} ${CMAKE_SOURCE_DIR}/resources/resource.h
    ${CMAKE_SOURCE_DIR}/engine/core/ICpuEngine.h)
if(TARNWICK_WINDOWS)
  list(PREPEND TARNWICK_PCH_tests <windows.h>)
endif()

# The tests' own code (the test bodies, which GoogleTest's macros make large) is optimised lightly: it is
# compiled for every run of the test command, and -O2 doubled its compile time. The code under test keeps
# the program's optimisation.
# GCC warns that a test class derives from a fixture in an anonymous namespace whenever the fixture's file
# is not the unit's main file (a unity batch, or the precompiled header's forced include); each such test
# class lives in that same file, so the warning says nothing there.
set(TARNWICK_TEST_OPTIONS -O1 $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)

# A test executable's files are compiled a few at a time in one translation unit (a unity build), so the
# precompiled header's load, GoogleTest's templates and the helpers they share are paid once a batch, not
# once a file. A file whose own names clash with another file's of the same executable stays out of the
# batches: set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) beside the test.
function(tarnwick_test_compile name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE ${TARNWICK_TEST_OPTIONS})
endfunction()

function(tarnwick_precompiled kind)
  set(holder tw_pch_${kind})
  if(NOT TARGET ${holder})
    add_library(${holder} STATIC ${CMAKE_SOURCE_DIR}/cmake/PchAnchor.cpp)
    if(kind STREQUAL "tests")
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
      target_compile_options(${holder} PRIVATE ${TARNWICK_TEST_OPTIONS})
    endif()
    target_precompile_headers(${holder} PRIVATE ${TARNWICK_PCH_${kind}})
  endif()
  foreach(target ${ARGN})
    if(TARGET ${target})
      target_precompile_headers(${target} REUSE_FROM ${holder})
    endif()
  endforeach()
endfunction()

# GoogleTest's lines when an entry ran no test: its filter selected none, or every test it selected was
# skipped. Either fails the entry (ctest would pass it on the exit code alone).
set(TARNWICK_NO_TEST_RAN "Running 0 tests;\\[  PASSED  \\] 0 tests")

function(tarnwick_native_test name)
  if(NOT TARNWICK_NATIVE OR NOT TARNWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  tarnwick_test_compile(${name})
  tarnwick_precompiled(tests ${name})
  # Each discovered entry runs one test by its name: one that is no longer there runs none.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS native
                       FAIL_REGULAR_EXPRESSION "Running 0 tests")
endfunction()

function(tarnwick_wine_test name)
  if(NOT TARNWICK_WINDOWS OR NOT TARNWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "WINDOWS" "TIMEOUT;COST" "SOURCES;LIBS;LABELS;ENTRIES;COSTS" ${ARGN})
  # A timeout only stops a hang; it measures no speed. It is at least about three times what the entry takes
  # beside four busy loops per core and the other entries of a whole test run (where engine_core_tests took
  # 299 s, 115 s in a quiet test run).
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  add_executable(${name} ${T_SOURCES})
  # Its main records the exit code for the runner (tests/common/TestMain.cpp).
  target_link_libraries(${name} PRIVATE ${T_LIBS} tw_test_main GTest::gtest GTest::gmock)
  tarnwick_test_compile(${name})
  tarnwick_precompiled(tests ${name})
  set(labels wine ${T_LABELS})
  if(T_WINDOWS)
    list(APPEND labels windows)
  endif()
  set(entries)
  set(filters)
  set(coverage)
  if(T_ENTRIES)
    set(others)
    while(T_ENTRIES)
      list(POP_FRONT T_ENTRIES entry filter)
      add_test(NAME ${name}_${entry} COMMAND ${name} --gtest_color=no --gtest_filter=${filter})
      list(APPEND entries ${name}_${entry})
      list(APPEND filters ${filter})
      # A filter's own exclusions ("A.*-A.b") are another entry's business: the rest leaves out its inclusions.
      string(REGEX REPLACE "-.*" "" included "${filter}")
      string(APPEND others ":${included}")
    endwhile()
    string(SUBSTRING "${others}" 1 -1 others)
    add_test(NAME ${name}_rest COMMAND ${name} --gtest_color=no --gtest_filter=-${others})
    list(APPEND entries ${name}_rest)
    list(APPEND filters -${others})
    list(JOIN filters " " filters)
    set(coverage "TARNWICK_ENTRY_FILTERS=${filters}")
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    list(APPEND entries ${name})
  endif()
  foreach(entry ${entries})
    # A process that crashes under Wine's debugger may still end with exit code 0: its report fails the test.
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}"
                         FAIL_REGULAR_EXPRESSION "wine: Unhandled ;${TARNWICK_NO_TEST_RAN}"
                         ENVIRONMENT "TARNWICK_TEST_GROUP=${entry}")
    if(entry STREQUAL "${name}_rest")
      set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT "${coverage}")
    endif()
    set(cost ${T_COST})
    if(T_COSTS AND NOT entry STREQUAL name)
      string(LENGTH "${name}_" skip)
      string(SUBSTRING ${entry} ${skip} -1 short)
      list(FIND T_COSTS ${short} at)
      if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET T_COSTS ${at} cost)
      endif()
    endif()
    if(cost)
      set_tests_properties(${entry} PROPERTIES COST ${cost})
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY TARNWICK_TEST_ENTRIES ${entries})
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

# tarnwick_use_seams(<test> SEAMS dwmapi uxtheme ... [COPY_ONLY]): the test seams of tests/seams (our own
# dwmapi.dll, uxtheme.dll) become the system DLLs of the prefix of each of the test's entries (its own, so no
# other test sees them), and the test's Wine loads them in place of its own (the wine-group script sets the
# DLL override "<name>=n"). COPY_ONLY: the seams are installed, but the test sets the override itself for the
# program it starts. Never beside the program: a program that searches only the system folder would miss them.
function(tarnwick_use_seams test)
  if(NOT TARGET ${test})
    return()
  endif()
  cmake_parse_arguments(S "COPY_ONLY" "" "SEAMS" ${ARGN})
  foreach(seam ${S_SEAMS})
    add_dependencies(${test} tw_seam_${seam})
  endforeach()
  string(REPLACE ";" "," names "${S_SEAMS}")
  set(environment "TARNWICK_TEST_SEAMS=${names}")
  if(S_COPY_ONLY)
    list(APPEND environment "TARNWICK_SEAMS_OVERRIDE=0")
  endif()
  get_property(entries TARGET ${test} PROPERTY TARNWICK_TEST_ENTRIES)
  foreach(entry ${entries})
    set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT ${environment})
  endforeach()
endfunction()
