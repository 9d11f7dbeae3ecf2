// The program: the SDL window, then the menu for the rest of its life. The command line is
// ignored.

#include "game.h"
#include "platform_sdl.h"

int main() {
  installPlatform(sdlPlatform());
  openScreen(screenWidth, screenHeight, 32, 1, false);
  runMenu();
}
