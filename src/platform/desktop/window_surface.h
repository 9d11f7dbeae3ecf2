#pragma once
// The picture on the window's surface: where it sits, its rows converted and scaled onto the
// surface, and the parts of it shown. SDL may replace the surface whenever the window's size
// changes; the surface is then laid out anew. Every call comes from the window's thread.

#include <SDL.h>

#include <vector>

#include "fullscreen_layout.h"
#include "services.h"

class WindowSurface {
 public:
  void attach(SDL_Window* window);

  // Lays the surface SDL has now out if it is not the one laid out, or anew when asked: black,
  // the frame around where the picture goes, and all of it to be shown. True when it did; a
  // window without a surface is tried again next time.
  bool layOutIfNeeded(bool anew);

  // Puts rows of the 400 x 400 picture on a surface laid out for it; a surface not yet laid out
  // gets the whole picture once it is.
  void uploadRows(int firstRow, int rowCount, const Color* pixels);
  // Shows what was put on the surface since the last time.
  void present();
  // Shows the whole surface again, which still holds the picture.
  void showAgain();

  const PictureLayout& layout() const { return layout_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void layOut(SDL_Surface* surface);
  bool isLaidOut(const SDL_Surface* surface) const;

  SDL_Window* window_ = nullptr;
  // The surface laid out; a pointer only compared, as SDL may free the surface.
  SDL_Surface* laidOut_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  PictureLayout layout_;
  std::vector<SDL_Rect> pendingRects_;
  std::vector<Uint8> rowBuffer_;
  bool presentWhole_ = false;
};
