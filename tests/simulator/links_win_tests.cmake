# Windows-only tests of the links (run under Wine): gateway link, mirrored I/O, CAN driver
# and adapter binding, with the test "CanLib32.dll" built beside the test program.
if(HMI_TARGET_WINDOWS AND TARGET sim_platform)
  add_library(links_test_canlib SHARED ${CMAKE_CURRENT_LIST_DIR}/links_test_canlib.cpp)
  target_link_libraries(links_test_canlib PRIVATE ws2_32 -static -static-libgcc -static-libstdc++)
  set_target_properties(links_test_canlib PROPERTIES OUTPUT_NAME CanLib32 PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  hmi_add_gtest(links_win_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/links_win_test.cpp
    LIBS sim_platform sim_common ws2_32
    LABELS threaded)
  set_target_properties(links_win_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(links_win_test links_test_canlib)
endif()

# The Python test gateway against the link's client side (probe program under Wine).
if(HMI_TARGET_WINDOWS AND TARGET sim_platform)
  add_executable(links_gw_probe ${CMAKE_CURRENT_LIST_DIR}/links_gw_probe.cpp)
  target_link_libraries(links_gw_probe PRIVATE sim_platform sim_common ws2_32)
  add_test(NAME links_gateway_peer COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/links_gateway_peer.sh
    ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:links_gw_probe>
    ${CMAKE_CURRENT_LIST_DIR}/links_test_gateway.py)
  set_tests_properties(links_gateway_peer PROPERTIES LABELS "unit;threaded" TIMEOUT 300)
endif()
