# Windows-only tests under Wine: the EEPROM store's safe save, and the runner's gateway
# status handler at the runner's end.
if(HMI_TARGET_WINDOWS AND TARGET sim_platform)
  hmi_add_gtest(gw_eeprom_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gw_eeprom_test.cpp
    LIBS -Wl,--start-group sim_platform sim_common platform_timer gfx kit_headers -Wl,--end-group)
endif()

# The runner's gateway status handler and its end, with a stand-in window (its own
# SimulatorWindow definitions) and the application's libraries as hmisim has them.
if(HMI_TARGET_WINDOWS AND TARGET hmisim)
  set(_gw_runner_libs)
  foreach(_lib kit_frame model kit xcp gfx gfx_text assets sim_platform sim_common platform_timer)
    if(TARGET ${_lib})
      list(APPEND _gw_runner_libs ${_lib})
    endif()
  endforeach()
  hmi_add_gtest(gw_runner_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gw_runner_test.cpp ${PROJECT_SOURCE_DIR}/simulator/shell/simulator_runner.cpp
    LIBS -Wl,--start-group ${_gw_runner_libs} -Wl,--end-group ws2_32 gdi32 user32 comctl32 advapi32 msimg32
    LABELS threaded)
  target_include_directories(gw_runner_tests PRIVATE ${PROJECT_SOURCE_DIR}/simulator/shell)
  if(TARGET frame_pending)
    target_link_libraries(gw_runner_tests PRIVATE frame_pending)
  endif()
endif()

# The EEPROM files of a program copied under a long name: the probe program under Wine.
if(HMI_TARGET_WINDOWS AND TARGET sim_platform)
  add_executable(gw_eeprom_probe ${CMAKE_CURRENT_LIST_DIR}/gw_eeprom_probe.cpp)
  target_link_libraries(gw_eeprom_probe PRIVATE -Wl,--start-group sim_platform sim_common platform_timer
    kit_headers -Wl,--end-group)
  add_test(NAME gw_eeprom_program_name COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/gw_eeprom_name_test.sh
    ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:gw_eeprom_probe>)
  set_tests_properties(gw_eeprom_program_name PROPERTIES LABELS unit TIMEOUT 300)
endif()
