#include "fullscreen_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The largest whole factor up to most at which a block of text fits the room; 0 where none does.
int largestFitting(int roomWidth, int roomHeight, std::size_t columns, std::size_t rows, int most) {
  const auto width = static_cast<int>(columns) * spriteSize;
  const auto height = static_cast<int>(rows) * spriteSize;
  if (width == 0 || roomWidth <= 0 || roomHeight <= 0) {
    return 0;
  }
  return std::min({roomWidth / width, roomHeight / height, most});
}

// One character for each glyph the caption shows: a character beyond ASCII, which the title bar
// shows as one, is one of the font's boxes here, whatever the number of its bytes in UTF-8.
std::string oneCharacterPerGlyph(std::string_view caption) {
  constexpr char box = '\x7f';
  std::string glyphs;
  int bytesToCome = 0;  // of the character begun
  for (const char c : caption) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0u) == 0x80u && bytesToCome > 0) {
      --bytesToCome;
      continue;
    }
    glyphs += byte < 0x80u ? c : box;
    bytesToCome = (byte & 0xE0u) == 0xC0u   ? 1
                  : (byte & 0xF0u) == 0xE0u ? 2
                  : (byte & 0xF8u) == 0xF0u ? 3
                                            : 0;
  }
  return glyphs;
}

// The caption as two lines, before and after its first run of two spaces or more; as one line
// where it has none.
std::vector<std::string> splitAtRunOfSpaces(std::string_view caption) {
  const std::size_t run = caption.find("  ");
  if (run == std::string_view::npos) {
    return {std::string(caption)};
  }
  const std::size_t after = caption.find_first_not_of(' ', run);
  return {std::string(caption.substr(0, run)),
          std::string(after == std::string_view::npos ? "" : caption.substr(after))};
}

std::size_t longest(const std::vector<std::string>& lines) {
  std::size_t most = 0;
  for (const std::string& line : lines) {
    most = std::max(most, line.size());
  }
  return most;
}

}  // namespace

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

CaptionPlacement placeCaption(const PictureLayout& layout, int surfaceWidth, int surfaceHeight,
                              std::string_view caption) {
  const std::string text = oneCharacterPerGlyph(caption);
  caption = text;
  const std::array<Rect, 4> frame = frameAround(layout, surfaceWidth, surfaceHeight);
  const int roomAbove = layout.top - frame[0].h;
  const int roomBeside = layout.left - frame[2].w;
  const int aboveFactor = largestFitting(surfaceWidth, roomAbove, caption.size(), 1, layout.factor);
  std::vector<std::string> lines = splitAtRunOfSpaces(caption);
  const std::size_t columns = longest(lines);
  const int besideFactor =
      largestFitting(roomBeside, surfaceHeight, columns, lines.size(), layout.factor);
  if (aboveFactor == 0 && besideFactor == 0) {
    return {};
  }
  CaptionPlacement placement;
  if (aboveFactor >= besideFactor) {
    const int glyph = spriteSize * aboveFactor;
    placement.factor = aboveFactor;
    placement.lines.push_back({(surfaceWidth - static_cast<int>(caption.size()) * glyph) / 2,
                               (roomAbove - glyph) / 2, std::string(caption)});
    return placement;
  }
  const int glyph = spriteSize * besideFactor;
  const int left = (roomBeside - static_cast<int>(columns) * glyph) / 2;
  int top = (surfaceHeight - static_cast<int>(lines.size()) * glyph) / 2;
  placement.factor = besideFactor;
  for (std::string& line : lines) {
    placement.lines.push_back({left, top, std::move(line)});
    top += glyph;
  }
  return placement;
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
