#pragma once
// Where the 400 x 400 picture sits on a window's surface, and how a row of it is scaled up; pure
// arithmetic, tested as tables.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services.h"

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// In a window the picture sits at the corner as it is; in full screen it is scaled by the largest
// whole factor that fits, each pixel a factor x factor block, and centred on black. A surface
// smaller than the picture shows its top-left part.
struct PictureLayout {
  int factor = 1;
  int left = 0;
  int top = 0;
  int columns = screenWidth;  // of the picture's, the ones on the surface
  int rows = screenHeight;
  bool operator==(const PictureLayout&) const = default;
};

PictureLayout pictureLayout(int surfaceWidth, int surfaceHeight);

// A thin frame just outside the picture, so that the walls show on the black around it: the
// bands above, below, left and right of the picture, each empty (w or h 0) where the surface
// leaves no room. It never covers the picture.
std::array<Rect, 4> frameAround(const PictureLayout& layout, int surfaceWidth, int surfaceHeight);

// The caption as the full screen's margin shows it, where no title bar does: its lines, in 8 x 8
// glyphs each scaled by factor, one character a glyph, and where each begins on the surface.
struct CaptionLine {
  int x = 0;
  int y = 0;
  std::string text;
  bool operator==(const CaptionLine&) const = default;
};

struct CaptionPlacement {
  int factor = 0;  // 0: no room for it, and no lines
  std::vector<CaptionLine> lines;
  bool operator==(const CaptionPlacement&) const = default;
};

// The caption at the largest whole factor up to the picture's that fits the margin outside the
// frame: one line centred above the picture, or else beside it on the left, split at its run of
// spaces into two lines; above wins at an equal factor. A caption that fits nowhere even at factor
// 1 is left out whole, never cut.
CaptionPlacement placeCaption(const PictureLayout& layout, int surfaceWidth, int surfaceHeight,
                              std::string_view caption);

// Writes each of count pixels of bytesPerPixel bytes factor times side by side, for a surface of
// any depth. Rows of 4-byte pixels must be aligned for 32-bit access, as a surface's are.
void widenRow(const std::uint8_t* source, int count, int bytesPerPixel, int factor,
              std::uint8_t* target);

// The frame's colour: dim, so that it marks the walls without drawing the eye.
constexpr Color frameColor = 0x404040u;
