/*
 * Places the picture's rows, scaled by a whole factor, on the surface the canvas hands out, and
 * tracks which parts are still to be shown. A layout has to come first: it fixes the position and
 * factor that uploads use, and an upload that meets any surface but the one laid out draws
 * nothing. Uploads only queue rectangles; present then hands them to the canvas together, or shows
 * the whole surface after a new layout.
 */
#include "window_surface.h"

#include <algorithm>
#include <cstring>

#include "pixel_upload.h"

bool WindowSurface::attach(SDL_Window* window, bool canvasOfOurs) {
  pendingRects_.reserve(screenHeight);
  return canvas_.attach(window, canvasOfOurs);
}

// The size is compared too, since a new surface may get the address of a freed one. Only the
// surface just fetched is read through, never laidOut_.
bool WindowSurface::isLaidOut(const SDL_Surface* surface) const {
  return surface != nullptr && surface == laidOut_ && surface->w == width_ && surface->h == height_;
}

bool WindowSurface::layOutIfNeeded(bool anew, bool fullScreen) {
  // Set before the surface is fetched, because currentSurface passes it on to the canvas, which
  // sizes by it.
  fullScreen_ = fullScreen;
  SDL_Surface* surface = currentSurface();
  if (surface == nullptr || (!anew && isLaidOut(surface))) {
    return false;
  }
  layOut(surface);
  return true;
}

// A new surface starts black, with the frame around where the picture goes and the caption in the
// margin, and the whole picture yet to be put on it and shown.
void WindowSurface::layOut(SDL_Surface* surface) {
  laidOut_ = surface;
  width_ = surface->w;
  height_ = surface->h;
  layout_ = pictureLayout(surface->w, surface->h);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const Uint32 frame =
      SDL_MapRGB(surface->format, static_cast<Uint8>(frameColor >> 16),
                 static_cast<Uint8>(frameColor >> 8), static_cast<Uint8>(frameColor));
  for (const Rect& band : frameAround(layout_, surface->w, surface->h)) {
    if (band.w > 0 && band.h > 0) {
      const SDL_Rect rect{band.x, band.y, band.w, band.h};
      SDL_FillRect(surface, &rect, frame);
    }
  }
  marginCaption_.forget();
  // These areas are dropped: with presentWhole_ set, the next present shows the entire surface
  // anyway.
  std::vector<SDL_Rect> shownWithTheWhole;
  marginCaption_.show(surface, layout_, caption_, shownWithTheWhole);
  // Rectangles queued for the old surface may lie outside this one.
  pendingRects_.clear();
  presentWhole_ = true;
}

void WindowSurface::uploadRows(int firstRow, int rowCount, const Color* pixels) {
  SDL_Surface* surface = currentSurface();
  if (!isLaidOut(surface)) {
    return;
  }
  // Rows below the visible part are cut off: with 300 rows laid out, 20 rows from 290 become 10,
  // and any from 350 give -50 and are skipped.
  rowCount = std::min(rowCount, layout_.rows - firstRow);
  if (rowCount <= 0) {
    return;
  }
  const bool mustLock = SDL_MUSTLOCK(surface);
  if (mustLock && SDL_LockSurface(surface) != 0) {
    return;
  }
  const PictureLayout& at = layout_;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  const std::ptrdiff_t pitch = surface->pitch;
  auto* target = static_cast<Uint8*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(at.top + firstRow * at.factor) * pitch +
                 static_cast<std::ptrdiff_t>(at.left) * bytesPerPixel;
  if (at.factor == 1) {
    convertScreenRows(pixels, at.columns, rowCount, surface->format->format, target,
                      surface->pitch);
  } else {
    // Each row is converted once, widened into the first of its factor lines, and that line
    // copied to the others.
    const auto lineBytes = static_cast<std::size_t>(at.columns) *
                           static_cast<std::size_t>(at.factor) *
                           static_cast<std::size_t>(bytesPerPixel);
    const bool sameFormat = surface->format->format == SDL_PIXELFORMAT_RGB888;
    rowBuffer_.resize(std::size_t{screenWidth} * static_cast<std::size_t>(bytesPerPixel));
    for (int row = 0; row < rowCount; ++row) {
      // Source rows lie a full screenWidth apart, even where the layout shows fewer columns.
      const Color* sourceRow = pixels + static_cast<std::ptrdiff_t>(row) * screenWidth;
      const Uint8* converted = reinterpret_cast<const Uint8*>(sourceRow);
      if (!sameFormat) {
        convertScreenRows(sourceRow, at.columns, 1, surface->format->format, rowBuffer_.data(),
                          screenWidth * bytesPerPixel);
        converted = rowBuffer_.data();
      }
      widenRow(converted, at.columns, bytesPerPixel, at.factor, target);
      for (int line = 1; line < at.factor; ++line) {
        // Copies only the picture's width, not the pitch, so that what lies to its right stays
        // untouched.
        std::memcpy(target + line * pitch, target, lineBytes);
      }
      target += at.factor * pitch;
    }
  }
  if (mustLock) {
    SDL_UnlockSurface(surface);
  }
  // In surface pixels: with left 100, top 40, factor 2 and 400 columns, 5 rows from row 10 give an
  // 800 x 10 area at (100, 60).
  pendingRects_.push_back(SDL_Rect{at.left, at.top + firstRow * at.factor, at.columns * at.factor,
                                   rowCount * at.factor});
}

void WindowSurface::present() {
  if (presentWhole_) {
    // A new surface is black around the picture, and all of it is yet to be shown.
    presentWhole_ = false;
    canvas_.showWhole();
  } else if (!pendingRects_.empty()) {
    canvas_.show(pendingRects_.data(), static_cast<int>(pendingRects_.size()));
  }
  pendingRects_.clear();
}

void WindowSurface::showAgain() {
  // The queued rectangles and presentWhole_ stay as they are for the next present.
  canvas_.showWhole();
}

void WindowSurface::showCaption(const std::string& caption) {
  // Kept even when nothing can be drawn now, as the next layout draws it from here.
  caption_ = caption;
  // Shown at once: the pass has presented its rows already.
  SDL_Surface* surface = currentSurface();
  if (!isLaidOut(surface)) {
    return;
  }
  std::vector<SDL_Rect> changed;
  marginCaption_.show(surface, layout_, caption_, changed);
  if (!changed.empty()) {
    canvas_.show(changed.data(), static_cast<int>(changed.size()));
  }
}
