// Windows: a program started from the desktop has no standard error anyone sees.

#include "error_box.h"

#include <SDL.h>

void showErrorBox(const std::string& title, const std::string& line) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), line.c_str(), nullptr);
}
