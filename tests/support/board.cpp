/*
 * Turns pixels back into values a test can compare. Blocks of 8 x 8 pixels are copied from the
 * screen or from the window's copy, and whole blocks are matched against sprites, plain fills or
 * drawn glyphs. A match is exact, so one differing pixel is enough to spoil it.
 */
#include "board.h"

#include "font.h"
#include "screen_model.h"

namespace {

Sprite glyphCell(char c) {
  constexpr Color white = 0xFFFFFFu;
  const Glyph& glyph = glyphFor(c);
  Sprite cell;
  for (int y = 0; y < spriteSize; ++y) {
    for (int x = 0; x < spriteSize; ++x) {
      // Bit 7 of a glyph row is the leftmost pixel: a row byte of 0x81 lights x = 0 and x = 7.
      cell.at(x, y) = (glyph[static_cast<std::size_t>(y)] & (0x80u >> x)) != 0 ? white : black;
    }
  }
  return cell;
}

}  // namespace

std::string assetsDirectory() {
  return SNAKE_ASSETS_DIR;
}

SpriteSet assetSprites() {
  return loadSprites(assetsDirectory());
}

Sprite screenCell(int x, int y) {
  Sprite cell;
  for (int dy = 0; dy < spriteSize; ++dy) {
    for (int dx = 0; dx < spriteSize; ++dx) {
      cell.at(dx, dy) = theScreen().pixel(x + dx, y + dy);
    }
  }
  return cell;
}

Sprite presentedCell(const HeadlessPlatform& platform, int x, int y) {
  Sprite cell;
  for (int dy = 0; dy < spriteSize; ++dy) {
    for (int dx = 0; dx < spriteSize; ++dx) {
      cell.at(dx, dy) = platform.presentedPixel(x + dx, y + dy);
    }
  }
  return cell;
}

char cellLetter(const SpriteSet& sprites, int x, int y) {
  const Sprite cell = screenCell(x, y);
  // The first match wins, so a sprite that is plain black still gives its own letter, not '.'.
  if (cell == sprites.head) {
    return 'H';
  }
  if (cell == sprites.food) {
    return 'F';
  }
  if (cell == sprites.bonus1) {
    return '1';
  }
  if (cell == sprites.bonus2) {
    return '2';
  }
  if (cell == sprites.bonus3) {
    return '3';
  }
  if (cell == createImage(spriteSize, spriteSize, black)) {
    return '.';
  }
  if (cell == createImage(spriteSize, spriteSize)) {
    return 'M';
  }
  return '?';
}

std::vector<std::string> board(const SpriteSet& sprites) {
  std::vector<std::string> rows;
  for (int y = 0; y < screenHeight; y += spriteSize) {
    std::string row;
    for (int x = 0; x < screenWidth; x += spriteSize) {
      row += cellLetter(sprites, x, y);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string textAt(int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    // Text positions count from 1: row 3, column 5 starts at pixel (32, 16).
    const Sprite cell = screenCell(8 * (column - 1 + i), 8 * (row - 1));
    char found = '?';
    // The glyphs compared are white on black, so text in other colours comes out as '?'.
    for (char c = ' '; c <= '~'; ++c) {
      if (cell == glyphCell(c)) {
        found = c;
        break;
      }
    }
    text += found;
  }
  return text;
}

bool screenIsBlack() {
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      // The top byte is masked off, so 0xFF000000 counts as black here.
      if ((theScreen().pixel(x, y) & 0xFFFFFFu) != 0) {
        return false;
      }
    }
  }
  return true;
}
