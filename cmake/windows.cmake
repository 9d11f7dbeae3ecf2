# The Windows build: one snake.exe that needs no DLL beyond those every Windows has (SDL is linked
# statically, and the toolchain file takes in the compiler's runtime), its sprites beside it, and
# a ZIP of these with a short text on how to play.

# A GUI program: Windows opens no console window beside the game. The C runtime's start-up calls
# main as on Linux.
set_target_properties(snake PROPERTIES WIN32_EXECUTABLE ON)

configure_file(packaging/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
               NEWLINE_STYLE CRLF)
list(TRANSFORM SNAKE_SPRITES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/assets/
     OUTPUT_VARIABLE SNAKE_SPRITE_FILES)
install(TARGETS snake RUNTIME DESTINATION .)
install(FILES ${SNAKE_SPRITE_FILES} ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

# cpack -G ZIP in the build directory makes snake-<version>-win64.zip, its files at the top.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME snake)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME snake-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

# GoogleTest built with the cross compiler from Debian's source (package googletest), as no
# Windows build of it is packaged; without that source the tests are off.
if(SNAKE_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
