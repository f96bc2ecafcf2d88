# The XCP slave in hmisim.exe under Wine and Xvfb, through the test "CanLib32.dll": with
# the test gateway connected a DOWNLOAD into the constant region is refused (FE 24) and
# writes nothing; a whole master session gets exactly one answer per command, without
# the gateway (one_answer) and with it (one_answer_gateway).
if(HMI_TARGET_WINDOWS AND TARGET hmisim AND TARGET links_test_canlib AND TARGET sys_status_probe)
  find_package(Python3 COMPONENTS Interpreter)
  foreach(_case download_constant one_answer one_answer_gateway)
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
