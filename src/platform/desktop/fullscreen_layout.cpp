#include "fullscreen_layout.h"

#include <algorithm>
#include <cstring>

PictureLayout pictureLayout(int surfaceWidth, int surfaceHeight) {
  PictureLayout layout;
  layout.factor = std::max(1, std::min(surfaceWidth / screenWidth, surfaceHeight / screenHeight));
  layout.left = std::max(0, (surfaceWidth - screenWidth * layout.factor) / 2);
  layout.top = std::max(0, (surfaceHeight - screenHeight * layout.factor) / 2);
  layout.columns = std::clamp((surfaceWidth - layout.left) / layout.factor, 0, screenWidth);
  layout.rows = std::clamp((surfaceHeight - layout.top) / layout.factor, 0, screenHeight);
  return layout;
}

std::array<Rect, 4> frameAround(const PictureLayout& layout, int surfaceWidth, int surfaceHeight) {
  // Half a scaled pixel wide, and at least one pixel, so that it stays thin at every factor.
  const int thickness = std::max(1, layout.factor / 2);
  const int width = layout.columns * layout.factor;
  const int height = layout.rows * layout.factor;
  const int above = std::min(thickness, layout.top);
  const int below = std::clamp(surfaceHeight - (layout.top + height), 0, thickness);
  const int before = std::min(thickness, layout.left);
  const int after = std::clamp(surfaceWidth - (layout.left + width), 0, thickness);
  // The top and bottom bands reach over the corners, so the frame is closed.
  const int outerLeft = layout.left - before;
  const int outerWidth = before + width + after;
  return {Rect{outerLeft, layout.top - above, outerWidth, above},
          Rect{outerLeft, layout.top + height, outerWidth, below},
          Rect{outerLeft, layout.top, before, height},
          Rect{layout.left + width, layout.top, after, height}};
}

void widenRow(const std::uint8_t* source, int count, int bytesPerPixel, int factor,
              std::uint8_t* target) {
  if (bytesPerPixel == 4) {
    // The common case, a pixel at a time; the rows of a surface are aligned for it.
    const auto* from = reinterpret_cast<const std::uint32_t*>(source);
    auto* to = reinterpret_cast<std::uint32_t*>(target);
    for (int x = 0; x < count; ++x) {
      to = std::fill_n(to, factor, from[x]);
    }
    return;
  }
  const auto size = static_cast<std::size_t>(bytesPerPixel);
  for (int x = 0; x < count; ++x, source += size) {
    for (int i = 0; i < factor; ++i, target += size) {
      std::memcpy(target, source, size);
    }
  }
}
