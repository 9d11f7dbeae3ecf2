# The compiler's warnings, and with SNAKE_WERROR errors, for the project's own targets only:
# sources of others built in the same tree (Debian's GoogleTest in the Windows build) keep the
# flags their authors chose. Every target defined under the source folder gets them, once the
# whole tree is configured, so that a new library or test program cannot be left out.

set(SNAKE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(SNAKE_WERROR)
  list(APPEND SNAKE_WARNINGS -Werror)
endif()

function(snake_add_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${SNAKE_WARNINGS})
    endif()
  endforeach()
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${child}" NORMALIZE own)
    if(own)
      snake_add_warnings(${child})
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL snake_add_warnings ${PROJECT_SOURCE_DIR})
