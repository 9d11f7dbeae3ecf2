#pragma once
// What the window's picture is laid out on. Where the video driver gives the window a surface of
// its own (X11, Windows) it is that surface. Elsewhere (Wayland) SDL would draw its surface, in
// the desktop's units, through a renderer of its own, and a scaled display's compositor would
// stretch it: there the canvas is a surface of ours that our renderer shows, in the desktop's
// units in a window, stretched by whole device pixels, and in the display's device pixels in full
// screen, so that full screen scales the picture by the display's whole factor. Every call comes
// from the thread that created the window.

#include <SDL.h>

class WindowCanvas {
 public:
  WindowCanvas() = default;
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;
  ~WindowCanvas() { detach(); }

  // Whether the driver's windows need a canvas of ours; the window is then made with
  // SDL_WINDOW_ALLOW_HIGHDPI, so that its renderer draws in device pixels.
  static bool isOursFor(const char* driver);
  // Starts drawing on the window, made as isOursFor says; false when SDL could not, and
  // SDL_GetError says why.
  bool attach(SDL_Window* window, bool ours);
  void detach();

  // The surface to draw on, a new one after the window or its full screen changed size; nullptr
  // when none can be had now.
  SDL_Surface* surface(bool fullScreen);
  // Shows the areas of the surface given, or all of it.
  void show(const SDL_Rect* areas, int count);
  void showWhole();

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none where the window has a surface of its own
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* surface_ = nullptr;
};
