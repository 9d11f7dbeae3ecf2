// Windows: SDL registers its window class with the first icon of the program's own resources, at
// the sizes the system asks for, and Windows then shows it for every window of the class. Those
// are the icons drawn at each size; handing the window one picture instead would only get it
// scaled.

#include "window_icon.h"

void showGameIcon(SDL_Window* window) {
  static_cast<void>(window);
}
