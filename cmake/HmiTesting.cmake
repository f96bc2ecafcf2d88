# Helpers for the project's tests: one googletest binary per subsystem, discovered
# by ctest (under qemu-arm-static in the armhf build), and benchmarks.
include(GoogleTest)

# hmi_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2])
function(hmi_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS unit TIMEOUT 300)
  # Extra labels: gtest_discover_tests splits a list-valued property into words, so the
  # labels are set by a small script that ctest runs after the discovered list is read.
  if(T_LABELS)
    set(_labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${_labels_script}
      "set(_lines)\n"
      "if(EXISTS \"${CMAKE_CURRENT_BINARY_DIR}/${name}[1]_tests.cmake\")\n"
      "  file(STRINGS \"${CMAKE_CURRENT_BINARY_DIR}/${name}[1]_tests.cmake\" _lines REGEX \"^add_test\")\n"
      "endif()\n"
      "foreach(_line IN LISTS _lines)\n"
      "  if(_line MATCHES \"^add_test\\\\(\\\\[=\\\\[([^]]+)\\\\]=\\\\]\")\n"
      "    set_tests_properties(\"\${CMAKE_MATCH_1}\" PROPERTIES LABELS \"unit;${T_LABELS}\")\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_script})
  endif()
endfunction()

# hmi_add_benchmark(NAME SOURCES ... LIBS ...): built only natively; ctest runs it
# briefly (label bench) so it keeps building and running; it never fails on a time.
function(hmi_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 600)
endfunction()

# hmi_add_fuzzer(NAME SOURCES ... LIBS ... [SECONDS n] [CORPUS dir]): a libFuzzer target,
# built only by the clang "fuzz" preset; ctest runs it for a short bounded time (label
# fuzz). CORPUS: a committed folder of seed inputs; what the run finds goes into a
# folder of the build tree, never into the committed one.
function(hmi_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT HMI_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} -fsanitize=fuzzer)
  set(_corpus)
  if(F_CORPUS)
    set(_found ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${_found})
    set(_corpus ${_found} ${F_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=2048
    -print_final_stats=1 ${_corpus})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
