// The program in a page: the browser's platform, then the menu for the rest of its life.

#include "game.h"
#include "web_platform.h"

int main() {
  installPlatform(webPlatform());
  openScreen(screenWidth, screenHeight, 32, 1, false);
  runMenu();
}
