# Build-time conversion of the project's assets into C++ sources: whole files (fonts) as
# byte arrays, PNG artwork as BITMAPA records. Both run on the build host, so they work
# unchanged in the native, armhf and Windows cross builds.
#   include(${PROJECT_SOURCE_DIR}/cmake/HmiAssets.cmake)
#   hmi_embed_file(OUT_VAR INPUT file SYMBOL NAME HEADER header.h)
#   hmi_add_bitmaps(OUT_VAR OUTPUT images.cpp HEADER header.h IMAGES name=file.png ...)
include_guard(GLOBAL)

# Debian's own interpreter: it is the one that has python3-pil (a pyenv python may not).
find_program(HMI_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT HMI_PYTHON3)
  find_program(HMI_PYTHON3 NAMES python3 REQUIRED)
endif()

set(HMI_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../data/tools/embed_bytes.cmake)
set(HMI_PNG2BITMAPA ${CMAKE_CURRENT_LIST_DIR}/../data/tools/png2bitmapa.py)

function(hmi_embed_file out_var)
  cmake_parse_arguments(E "" "INPUT;SYMBOL;HEADER" "" ${ARGN})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${E_SYMBOL}.cpp)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${E_INPUT} -DOUTPUT=${_out} -DSYMBOL=${E_SYMBOL}
            -DHEADER=${E_HEADER} -P ${HMI_EMBED_SCRIPT}
    DEPENDS ${E_INPUT} ${HMI_EMBED_SCRIPT}
    COMMENT "Embedding ${E_INPUT} as ${E_SYMBOL}" VERBATIM)
  set(${out_var} ${_out} PARENT_SCOPE)
endfunction()

function(hmi_add_bitmaps out_var)
  cmake_parse_arguments(B "" "OUTPUT;HEADER" "IMAGES" ${ARGN})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${B_OUTPUT})
  set(_deps)
  foreach(_item IN LISTS B_IMAGES)
    string(REGEX REPLACE "^[^=]*=" "" _file "${_item}")
    list(APPEND _deps ${_file})
  endforeach()
  add_custom_command(OUTPUT ${_out}
    COMMAND ${HMI_PYTHON3} ${HMI_PNG2BITMAPA} --out ${_out} --header ${B_HEADER} ${B_IMAGES}
    DEPENDS ${_deps} ${HMI_PNG2BITMAPA}
    COMMENT "Converting images into ${B_OUTPUT}" VERBATIM)
  set(${out_var} ${_out} PARENT_SCOPE)
endfunction()
