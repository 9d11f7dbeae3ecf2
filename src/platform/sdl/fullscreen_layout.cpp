#include "fullscreen_layout.h"

#include <algorithm>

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
