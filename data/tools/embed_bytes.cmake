# Writes a C++ source that holds one file's bytes as a constant array and its length as
# a 32-bit word. Run at build time with cmake -P, so it works in every cross build.
#   cmake -DINPUT=font.ttf -DOUTPUT=font.cpp -DSYMBOL=NAME -DHEADER=font_data.h -P embed_bytes.cmake
foreach(_var INPUT OUTPUT SYMBOL HEADER)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "embed_bytes.cmake: ${_var} is not set")
  endif()
endforeach()

file(SIZE "${INPUT}" _size)
file(READ "${INPUT}" _hex HEX)
# Sixteen bytes per line keeps the generated file readable and the compiler's lines short.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" _hex "${_hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _hex "${_hex}")
get_filename_component(_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${_name} by embed_bytes.cmake; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "alignas(4) const U8 ${SYMBOL}[] = {\n${_hex}\n};\n"
  "const U32 ${SYMBOL}_SIZE = ${_size}u;\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
