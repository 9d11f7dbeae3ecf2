#pragma once
// The picture on the window's surface: where it sits, its rows converted and scaled onto the
// surface, the caption in the full screen's margin, and the parts of it shown. The surface is the
// canvas's, which may replace it whenever the window's size or its full screen changes; the
// surface is then laid out anew. Every call comes from the window's thread.

#include <SDL.h>

#include <string>
#include <vector>

#include "fullscreen_layout.h"
#include "margin_caption.h"
#include "services.h"
#include "window_canvas.h"

class WindowSurface {
 public:
  // Starts drawing on the window, made as WindowCanvas::isOursFor says for its driver; false when
  // SDL could not, and SDL_GetError says why.
  bool attach(SDL_Window* window, bool canvasOfOurs);
  // Before the window is destroyed.
  void detach() { canvas_.detach(); }

  // Lays the surface the canvas has now out if it is not the one laid out, or anew when asked:
  // black, the frame around where the picture goes, the caption in the margin, and all of it to be
  // shown. fullScreen: whether the window is full screen now, which the canvas sizes its surface
  // by until the next call. True when it did; a window without a surface is tried again next time.
  bool layOutIfNeeded(bool anew, bool fullScreen);

  // Puts rows of the 400 x 400 picture on a surface laid out for it; a surface not yet laid out
  // gets the whole picture once it is.
  void uploadRows(int firstRow, int rowCount, const Color* pixels);
  // Shows what was put on the surface since the last time.
  void present();
  // Shows the whole surface again, which still holds the picture.
  void showAgain();
  // The window's caption, in the margin where there is room for it: shown at once on a surface
  // laid out, and with the layout on one yet to be.
  void showCaption(const std::string& caption);

  const PictureLayout& layout() const { return layout_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void layOut(SDL_Surface* surface);
  bool isLaidOut(const SDL_Surface* surface) const;

  SDL_Surface* currentSurface() { return canvas_.surface(fullScreen_); }

  WindowCanvas canvas_;
  bool fullScreen_ = false;
  // The surface laid out; a pointer only compared, as SDL may free the surface.
  SDL_Surface* laidOut_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  PictureLayout layout_;
  std::vector<SDL_Rect> pendingRects_;
  std::vector<Uint8> rowBuffer_;
  bool presentWhole_ = false;
  std::string caption_;
  MarginCaption marginCaption_;
};
