# Finds a Python 3 that can import the modules given into the cache variable named. Debian
# installs its python3-* modules for its own interpreter, and the first Python 3 on the path may be
# another one without them. When none has them, the first Python 3 found: the tests it runs then
# say what is missing, and skip, or fail on CI.
function(snake_python_imports result candidate)
  execute_process(COMMAND ${candidate} -c "import ${snake_python_modules}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(snake_find_python variable modules doc)
  set(snake_python_modules ${modules})
  find_program(${variable} NAMES python3 VALIDATOR snake_python_imports DOC "${doc}")
  if(NOT ${variable})
    find_package(Python3 COMPONENTS Interpreter)
    set(${variable} ${Python3_EXECUTABLE} PARENT_SCOPE)
  endif()
endfunction()
