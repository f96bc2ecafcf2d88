# The window's pictures are drawn by a script at configure time into the build tree, and
# the resource compiler finds them there.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(SIM_ART_DIR ${CMAKE_CURRENT_BINARY_DIR}/art)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_art.py ${SIM_ART_DIR}
  RESULT_VARIABLE _sim_art_result)
if(NOT _sim_art_result EQUAL 0)
  message(FATAL_ERROR "simulator pictures could not be drawn")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_art.py)
include_directories(${SIM_ART_DIR})
