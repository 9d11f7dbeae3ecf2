# The Linux install tree and the Debian package.

# Installed, the game keeps its sprites beside it in lib/snake, where it finds them through its own
# path with links resolved; bin/snake is a relative link to it, so the caption still reads "snake"
# and the tree can move to any prefix.
set(SNAKE_INSTALL_DIR lib/snake)
install(TARGETS snake RUNTIME DESTINATION ${SNAKE_INSTALL_DIR})
list(TRANSFORM SNAKE_SPRITES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/assets/
     OUTPUT_VARIABLE SNAKE_SPRITE_FILES)
install(FILES ${SNAKE_SPRITE_FILES} DESTINATION ${SNAKE_INSTALL_DIR})
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/launcher)
file(CREATE_LINK ../${SNAKE_INSTALL_DIR}/snake ${CMAKE_CURRENT_BINARY_DIR}/launcher/snake SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/launcher/snake DESTINATION bin)
install(FILES packaging/snake.desktop DESTINATION share/applications)
foreach(size IN ITEMS 16 32 48 128)
  install(FILES packaging/icons/snake-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME snake.png)
endforeach()

# cpack -G DEB in the build directory makes snake_<version>_<arch>.deb for /usr.
set(SNAKE_MAINTAINER "Snake maintainers <maintainers@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME snake)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small snake game in a 400 x 400 window")
set(CPACK_PACKAGE_DESCRIPTION [=[Steer a snake with the arrow keys, eat the food to grow and
speed up, and catch the bonuses that turn up by chance. A wall ends a game
quietly; running into your own body ends it with the points. Alt+Enter
switches to full screen and back.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SNAKE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
