# Writes the window description as the program loads it: every picture
# written {file 'path'} becomes its stored form, the class name "TBitmap" as
# a counted string, the file's length as 32-bit little-endian, then the file,
# all in hex. INPUT, OUTPUT, SOURCE_DIR.

function(little_endian_hex value out)
  set(hex "")
  foreach(shift 0 8 16 24)
    math(EXPR byte "(${value} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${byte}" 2 -1 digits)
    string(LENGTH "${digits}" n)
    if(n EQUAL 1)
      set(digits "0${digits}")
    endif()
    string(APPEND hex "${digits}")
  endforeach()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

function(picture_stream_hex path out)
  file(READ "${SOURCE_DIR}/${path}" data HEX)
  string(LENGTH "${data}" hex_length)
  math(EXPR size "${hex_length} / 2")
  little_endian_hex(${size} length_hex)
  # 07 "TBitmap"
  set(stream "0754426974 6d6170${length_hex}${data}")
  string(REPLACE " " "" stream "${stream}")
  string(TOUPPER "${stream}" stream)
  # Lines of 64 digits, as a text description is easier to page through.
  string(REGEX REPLACE "([0-9A-F]{64})" "\\1\n      " stream "${stream}")
  set(${out} "{\n      ${stream}}" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" text)
string(REGEX MATCHALL "{file '[^']+'}" references "${text}")
foreach(reference IN LISTS references)
  string(REGEX REPLACE "{file '([^']+)'}" "\\1" path "${reference}")
  picture_stream_hex("${path}" stream)
  string(REPLACE "${reference}" "${stream}" text "${text}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
