# A file's bytes as the elements of a C++ array, "0x42,0x4d,...", for a program that carries the
# file inside it. Also for scripts run with cmake -P, at build time.
function(snake_embedded_bytes file out_var)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()
