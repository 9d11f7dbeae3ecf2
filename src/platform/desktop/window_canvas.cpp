#include "window_canvas.h"

#include <cstddef>
#include <string_view>

namespace {

// Only these drivers give a window a surface of its own, and the invisible ones tests ask for.
// SDL's others (Wayland, KMS/DRM) make it a texture that a renderer draws.
bool hasSurfaceOfItsOwn(std::string_view driver) {
  return driver == "x11" || driver == "windows" || driver == "offscreen" || driver == "dummy" ||
         driver == "evdev";
}

}  // namespace

bool WindowCanvas::isOursFor(const char* driver) {
  return driver != nullptr && !hasSurfaceOfItsOwn(driver);
}

bool WindowCanvas::attach(SDL_Window* window, bool ours) {
  window_ = window;
  if (!ours) {
    return true;
  }
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  return renderer_ != nullptr;
}

void WindowCanvas::detach() {
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  window_ = nullptr;
}

SDL_Surface* WindowCanvas::surface(bool fullScreen) {
  if (renderer_ == nullptr) {
    return SDL_GetWindowSurface(window_);
  }
  int width = 0;
  int height = 0;
  if (fullScreen) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    SDL_GetWindowSize(window_, &width, &height);
  }
  if (width <= 0 || height <= 0) {
    return nullptr;
  }
  if (surface_ != nullptr && surface_->w == width && surface_->h == height) {
    return surface_;
  }
  SDL_FreeSurface(surface_);
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
  // The game's own pixel format, so that its rows go up unconverted.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (surface_ == nullptr || texture_ == nullptr) {
    return nullptr;  // tried again on the next call
  }
  // A window's picture is stretched to the device pixels without smoothing: each of its pixels
  // becomes whole device pixels, of uneven widths where the display's scale is uneven.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return surface_;
}

void WindowCanvas::show(const SDL_Rect* areas, int count) {
  if (renderer_ == nullptr) {
    SDL_UpdateWindowSurfaceRects(window_, areas, count);
    return;
  }
  if (surface_ == nullptr || texture_ == nullptr || count <= 0) {
    return;
  }
  // One upload of the area that holds them all.
  SDL_Rect changed = areas[0];
  for (int i = 1; i < count; ++i) {
    SDL_UnionRect(&changed, &areas[i], &changed);
  }
  const SDL_Rect whole{0, 0, surface_->w, surface_->h};
  if (SDL_IntersectRect(&changed, &whole, &changed) == SDL_FALSE) {
    return;
  }
  const auto* first = static_cast<const Uint8*>(surface_->pixels) +
                      static_cast<std::ptrdiff_t>(changed.y) * surface_->pitch +
                      static_cast<std::ptrdiff_t>(changed.x) * surface_->format->BytesPerPixel;
  SDL_UpdateTexture(texture_, &changed, first, surface_->pitch);
  // What a present left behind is undefined: every present draws the whole picture.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void WindowCanvas::showWhole() {
  if (renderer_ == nullptr) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (surface_ != nullptr) {
    const SDL_Rect whole{0, 0, surface_->w, surface_->h};
    show(&whole, 1);
  }
}
