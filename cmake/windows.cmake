# The Windows build: one snake.exe that needs no DLL beyond those every Windows has (SDL is linked
# statically, and the toolchain file takes in the compiler's runtime), its sprites beside it, and
# what tools/windows.sh packs into the ZIP with a short text on how to play.

# A GUI program: Windows opens no console window beside the game. The C runtime's start-up calls
# main as on Linux.
set_target_properties(snake PROPERTIES WIN32_EXECUTABLE ON)

# The icon, the version resource and the manifest (packaging/windows/snake.rc.in says what each
# is for). The holders of the copyright are those LICENSE names.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE SNAKE_COPYRIGHT REGEX "^Copyright \\(c\\) "
     LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" SNAKE_COPYRIGHT_HOLDERS
       "${SNAKE_COPYRIGHT}")
set(SNAKE_APP_ID org.example.snake_sdl)
set(SNAKE_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/snake.ico)
set(SNAKE_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/snake.manifest)
configure_file(packaging/windows/snake.manifest.in ${SNAKE_MANIFEST_FILE} @ONLY)
configure_file(packaging/windows/snake.rc.in ${CMAKE_CURRENT_BINARY_DIR}/snake.rc @ONLY)
enable_language(RC)
target_sources(snake PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/snake.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/snake.rc APPEND PROPERTY OBJECT_DEPENDS
             ${SNAKE_ICON_FILE} ${SNAKE_MANIFEST_FILE})

# Stripped as it is linked, and with no link time in its header, so that the same sources give
# the same snake.exe whenever they are built.
target_link_options(snake PRIVATE -s -Wl,--no-insert-timestamp)

configure_file(packaging/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
               NEWLINE_STYLE CRLF)
list(TRANSFORM SNAKE_SPRITES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/assets/
     OUTPUT_VARIABLE SNAKE_SPRITE_FILES)
install(TARGETS snake RUNTIME DESTINATION .)
install(FILES ${SNAKE_SPRITE_FILES} ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

# GoogleTest built with the cross compiler from Debian's source (package googletest), as no
# Windows build of it is packaged; without that source the tests are off.
if(SNAKE_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
