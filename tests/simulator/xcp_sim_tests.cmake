# The XCP slave in hmisim.exe under Wine and Xvfb, through the test "CanLib32.dll": with
# the test gateway connected a DOWNLOAD into the constant region is refused (FE 24) and
# writes nothing; a whole master session gets exactly one answer per command, without
# the gateway (one_answer) and with it (one_answer_gateway); an answer the adapter refused
# once reaches it exactly once, without and with the gateway (refused_answer, _gateway);
# with the gateway and an adapter whose queue stays full past the keep, the gateway and
# the adapter get the same frames in the same order (adapter_full_gateway).
if(HMI_TARGET_WINDOWS AND TARGET hmisim AND TARGET links_test_canlib AND TARGET sys_status_probe)
  find_package(Python3 COMPONENTS Interpreter)
  foreach(_case download_constant one_answer one_answer_gateway refused_answer refused_answer_gateway
    adapter_full_gateway)
    add_test(NAME xcp_sim_${_case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/xcp_sim_test.py
        --exe $<TARGET_FILE:hmisim> --canlib $<TARGET_FILE:links_test_canlib>
        --probe $<TARGET_FILE:sys_status_probe>
        --gateway ${CMAKE_CURRENT_LIST_DIR}/links_test_gateway.py
        --work ${CMAKE_CURRENT_BINARY_DIR}/xcp_sim --case ${_case})
    set_tests_properties(xcp_sim_${_case} PROPERTIES LABELS simulator TIMEOUT 600 RUN_SERIAL TRUE
      ENVIRONMENT "HMI_XCP_SECRET_CAL=${HMI_XCP_SECRET_CAL}")
  endforeach()
endif()

# The simulator's build of the application's CAN blocks under Wine, beside the test
# "CanLib32.dll", with a gateway in the test: no bit-rate request at start, the probe's
# frame to the gateway only, the application's frames to the adapter and counted as sent.
if(HMI_TARGET_WINDOWS AND TARGET model_sim AND TARGET links_test_canlib)
  set(_blocks_libs)
  foreach(_lib kit_frame model_sim kit xcp gfx gfx_text assets sim_platform sim_common platform_timer)
    if(TARGET ${_lib})
      list(APPEND _blocks_libs ${_lib})
    endif()
  endforeach()
  hmi_add_gtest(sim_can_blocks_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_can_blocks_test.cpp
    LIBS -Wl,--start-group ${_blocks_libs} -Wl,--end-group ws2_32 gdi32 user32
    LABELS threaded)
  set_target_properties(sim_can_blocks_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(sim_can_blocks_test links_test_canlib)
endif()

# The simulator's random source (XCP seeds), under Wine: the platform layer's own test.
if(HMI_TARGET_WINDOWS AND TARGET sim_platform)
  hmi_add_gtest(sim_random_test SOURCES ${PROJECT_SOURCE_DIR}/tests/platform/random_test.cpp
    LIBS sim_platform kit_headers)
endif()
