# Whole-program system tests of hmisim.exe under Wine and Xvfb, with the test
# "CanLib32.dll" copied next to the program and the test gateway on 127.0.0.1: message
# 0x64 every 10 ms, the XCP CONNECT answer, the CAN gauge, the gateway's analogue input
# and the lost heartbeat, and the function keys reaching the key bar (its beep on the
# gateway) and the gateway gone (closed, broken framing; gone still or closed while paused).
# The case gateway_stuck (a gateway that stops reading) is run by hand: over loopback under
# Wine its buffers never stay full, so it cannot tell a blocking link from a bounded one
# and its 0x64 rate is load-bound.
if(HMI_TARGET_WINDOWS AND TARGET hmisim AND TARGET links_test_canlib)
  find_package(Python3 COMPONENTS Interpreter)
  add_executable(sys_status_probe ${CMAKE_CURRENT_LIST_DIR}/sys_status_probe.cpp)
  target_link_libraries(sys_status_probe PRIVATE user32 -static)
  add_dependencies(sys_status_probe hmisim links_test_canlib)
  foreach(_case message_0x64 xcp_connect can_gauge gateway_analogue gateway_analogue_in_range
    gateway_lost key_beep gateway_gone gateway_gone_paused)
    add_test(NAME sys_${_case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sys_app_test.py
        --exe $<TARGET_FILE:hmisim> --canlib $<TARGET_FILE:links_test_canlib>
        --probe $<TARGET_FILE:sys_status_probe>
        --gateway ${CMAKE_CURRENT_LIST_DIR}/links_test_gateway.py
        --work ${CMAKE_CURRENT_BINARY_DIR}/sys_app --case ${_case})
    set_tests_properties(sys_${_case} PROPERTIES LABELS simulator TIMEOUT 600 RUN_SERIAL TRUE)
  endforeach()
endif()
