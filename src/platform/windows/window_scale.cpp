// Windows leaves a program aware of each display's scale, as its manifest declares the game to be,
// to size its window itself; unaware, its window would be stretched and blurred. The window takes
// the whole factor below the display's scale: at 200 % each pixel is 2 x 2 device pixels and the
// window as large as others, at 125 % to 175 % it stays 1 x 1, sharp and smaller.

#include "window_scale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "services.h"

int windowScaleFactor(int displayIndex) {
  constexpr float unscaledDpi = 96;
  float dpi = 0;
  SDL_Rect bounds{};
  if (SDL_GetDisplayDPI(displayIndex, &dpi, nullptr, nullptr) != 0 ||
      SDL_GetDisplayUsableBounds(displayIndex, &bounds) != 0 || !std::isfinite(dpi)) {
    return 1;
  }
  // Clamped before it becomes whole, so that no DPI a display reports can overflow it.
  const auto fitting = static_cast<float>(std::max(1, std::min(bounds.w, bounds.h) / screenWidth));
  return static_cast<int>(std::clamp(dpi / unscaledDpi, 1.0F, fitting));
}
