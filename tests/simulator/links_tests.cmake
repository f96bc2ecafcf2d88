# Tests of the simulator's links: gateway protocol and sends, CAN conversions, trace replay.
if(TARGET sim_common)
  hmi_add_gtest(links_common_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/links_gw_messages_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/links_gw_dispatch_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/links_can_convert_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/links_trace_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/links_gw_links_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/links_gw_send_test.cpp
    LIBS sim_common testplatform)
  hmi_add_fuzzer(links_gw_parser_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/links_gw_parser_fuzz.cpp
    LIBS sim_common SECONDS 20 CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/links_gw_parser)
endif()
