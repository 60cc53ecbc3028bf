# Turns files into C++ character arrays, so that a tool carries its page
# sources inside the executable.
#   cmake -DOUT=<file.cpp> -DSYMBOLS=<a,b> -DFILES=<path-a,path-b> -P embed.cmake
# Each array ends with a 0 byte, so it can be used as a C string.
string(REPLACE "," ";" symbols "${SYMBOLS}")
string(REPLACE "," ";" files "${FILES}")
set(text "// Generated at build time from the page sources; edit those instead.\n")
foreach(symbol file IN ZIP_LISTS symbols files)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "extern const char ${symbol}[];\nconst char ${symbol}[] = {${bytes}0};\n")
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
