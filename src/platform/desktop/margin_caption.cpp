/*
 * Keeps the full screen's caption in step with the surface: it works out the new placement, stops
 * if that equals the one last drawn, and otherwise blackens the old lines and paints the new ones.
 * The placement remembered in shown_ decides both what is skipped and what is erased.
 */
#include "margin_caption.h"

#include "font.h"

namespace {

SDL_Rect areaOf(const CaptionLine& line, int factor) {
  const int glyph = spriteSize * factor;
  return {line.x, line.y, static_cast<int>(line.text.size()) * glyph, glyph};
}

// Each lit run of a glyph's row as one block, factor pixels high.
void drawGlyph(SDL_Surface* surface, const Glyph& glyph, int left, int top, int factor,
               Uint32 white) {
  for (int row = 0; row < spriteSize; ++row) {
    const unsigned bits = glyph[static_cast<std::size_t>(row)];
    int column = 0;
    while (column < spriteSize) {
      // The highest bit is the leftmost pixel: a row of 0x3C lights columns 2 to 5, filled as one
      // block 4 * factor wide.
      if ((bits & (0x80u >> column)) == 0) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < spriteSize && (bits & (0x80u >> column)) != 0) {
        ++column;
      }
      const SDL_Rect run{left + first * factor, top + row * factor, (column - first) * factor,
                         factor};
      SDL_FillRect(surface, &run, white);
    }
  }
}

}  // namespace

void MarginCaption::show(SDL_Surface* surface, const PictureLayout& layout,
                         std::string_view caption, std::vector<SDL_Rect>& changed) {
  CaptionPlacement placement = placeCaption(layout, surface->w, surface->h, caption);
  if (placement == shown_) {
    return;
  }
  const Uint32 margin = SDL_MapRGB(surface->format, 0, 0, 0);
  // Erased before anything is drawn, as old and new lines may overlap, and at the old factor,
  // which gave them their size.
  for (const CaptionLine& line : shown_.lines) {
    const SDL_Rect area = areaOf(line, shown_.factor);
    SDL_FillRect(surface, &area, margin);
    changed.push_back(area);
  }
  const Uint32 white = SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF);
  const int glyph = spriteSize * placement.factor;
  for (const CaptionLine& line : placement.lines) {
    int left = line.x;
    for (const char c : line.text) {
      drawGlyph(surface, glyphFor(c), left, line.y, placement.factor, white);
      left += glyph;
    }
    changed.push_back(areaOf(line, placement.factor));
  }
  shown_ = std::move(placement);
}
