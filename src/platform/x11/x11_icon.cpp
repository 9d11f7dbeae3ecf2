// The game's icon on its X window, which task bars and window switchers read from it
// (_NET_WM_ICON): one of the desktop icons drawn from the sprites, built into the program as the
// bytes of its BMP file, which SDL reads.

#include <SDL.h>

#include "window_icon_bmp.h"
#include "x11_icon.h"

void showX11Icon(SDL_Window* window) {
  SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(windowIconBmp, sizeof windowIconBmp), 1);
  if (icon == nullptr) {
    return;  // the window keeps the system's generic icon; nothing else changes
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
