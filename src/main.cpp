// The program: the desktop platform, the window, then the menu for the rest of its life. Of the
// command line only the program's own path is looked at, for its name.

#include <memory>

#include "desktop_platform.h"
#include "game.h"

int main(int /*argc*/, char* argv[]) {
  // Not static: the process ends inside runMenu through endProgram, which closes the window first,
  // so no exit handler ever meets a running window thread.
  const std::unique_ptr<Platform> platform = makeDesktopPlatform(argv[0]);
  installPlatform(*platform);
  openScreen(screenWidth, screenHeight, 32, 1, false);
  runMenu();
}
