# The simulator's window side: frame conversion, screenshots, grid and paths (natively
# and under Wine), the simulated platform layer (under Wine) and the system tests of
# hmisim.exe under Wine and Xvfb.
if(TARGET sim_common)
  hmi_add_gtest(shell_common_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_common_test.cpp LIBS sim_common)
endif()

# The View menu's debug switches over the real toolkit on two threads, natively (tsan).
if(TARGET sim_common AND TARGET gfx AND TARGET testplatform AND NOT HMI_TARGET_WINDOWS)
  hmi_add_gtest(shell_debug_switch_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_debug_switch_test.cpp
    LIBS sim_common gfx testplatform LABELS threaded)
endif()

if(HMI_TARGET_WINDOWS AND TARGET sim_platform)
  hmi_add_gtest(shell_platform_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_platform_test.cpp ${CMAKE_CURRENT_LIST_DIR}/shell_files_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/shell_buzzer_test.cpp
    LIBS -Wl,--start-group sim_platform sim_common platform_timer gfx kit_headers -Wl,--end-group
    LABELS threaded)
endif()

if(HMI_TARGET_WINDOWS AND TARGET hmisim)
  find_package(Python3 COMPONENTS Interpreter)
  foreach(_case codegen start_and_close registry_round_trip screenshot gateway_dialog pause_then_close
    touch_opens_settings)
    add_test(NAME shell_system_${_case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_system_test.py
        --exe $<TARGET_FILE:hmisim> --work ${CMAKE_CURRENT_BINARY_DIR}/shell_system --case ${_case})
    set_tests_properties(shell_system_${_case} PROPERTIES LABELS simulator TIMEOUT 600 RUN_SERIAL TRUE)
  endforeach()
  # Cases that give menu commands and read the window through the probe; the runner's
  # cases also need the test CAN adapter beside the program.
  add_executable(shell_window_probe ${CMAKE_CURRENT_LIST_DIR}/sys_status_probe.cpp)
  target_link_libraries(shell_window_probe PRIVATE user32 -static)
  set(_probe_cases hot_area_outlines debug_toggle_storm draw_speeds menu_check_marks)
  set(_canlib_args)
  if(TARGET links_test_canlib)
    set(_canlib_args --canlib $<TARGET_FILE:links_test_canlib>)
    list(APPEND _probe_cases paused_runs_nothing)
  endif()
  foreach(_case ${_probe_cases})
    add_test(NAME shell_system_${_case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_system_test.py
        --exe $<TARGET_FILE:hmisim> --probe $<TARGET_FILE:shell_window_probe> ${_canlib_args}
        --work ${CMAKE_CURRENT_BINARY_DIR}/shell_system --case ${_case})
    set_tests_properties(shell_system_${_case} PROPERTIES LABELS simulator TIMEOUT 600 RUN_SERIAL TRUE)
  endforeach()
endif()

# The simulator's CAN trace files, fuzzed natively (the replay is platform-free).
if(TARGET sim_common AND TARGET testplatform)
  hmi_add_fuzzer(links_trace_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/links_trace_fuzz.cpp
    LIBS sim_common testplatform SECONDS 20 CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/links_trace)
  if(TARGET links_trace_fuzz)
    target_include_directories(links_trace_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz)
  endif()
endif()
