/*
 * Decodes the in-memory bitmap for SDL, which copies it, so it is freed here.
 */
#include "window_icon.h"

#include "window_icon_bmp.h"

void showGameIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(windowIconBmp, sizeof windowIconBmp), 1);
  if (icon == nullptr) {
    return;
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
