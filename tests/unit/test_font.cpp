#include "font.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

constexpr Glyph kBlank{};

std::string describe(char c) {
  std::string text = "'";
  text += c;
  text += "' (";
  text += std::to_string(static_cast<int>(c));
  text += ")";
  return text;
}

// Two characters drawn alike could not be told apart on screen, so a copied-and-forgotten
// picture is a real fault.
TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
  std::map<Glyph, char> owner;
  for (int code = 32; code <= 126; ++code) {
    const char c = static_cast<char>(code);
    const auto [it, inserted] = owner.emplace(glyphFor(c), c);
    EXPECT_TRUE(inserted) << describe(c) << " is drawn the same as " << describe(it->second);
  }
}

TEST(Font, OnlySpaceIsBlank) {
  EXPECT_EQ(glyphFor(' '), kBlank);
  for (int code = 33; code <= 126; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_NE(glyphFor(c), kBlank) << describe(c);
  }
}

// Catches a mirrored or upside-down conversion of the pictures, which the checks above would
// not notice: 'L' must have its stem on the left and its foot on the bottom row of the letter.
TEST(Font, RowZeroIsTopAndBitSevenIsLeft) {
  const Glyph& l = glyphFor('L');
  const std::uint8_t stem = l[0];
  ASSERT_NE(stem, 0);
  ASSERT_EQ(stem & (stem - 1), 0) << "the top of the stem should be a single pixel";
  for (int row = 1; row < 6; ++row) {
    EXPECT_EQ(l[row], stem) << "row " << row;
  }
  const std::uint8_t foot = l[6];
  EXPECT_TRUE(foot & stem) << "the foot should start under the stem";
  EXPECT_LT(foot, stem << 1) << "the foot should run right of the stem, not left";
  EXPECT_GT(foot, stem) << "the foot should be wider than the stem";
}

// Neighbouring characters touch unless each keeps its rightmost column dark.
TEST(Font, PrintableGlyphsLeaveTheRightColumnDark) {
  for (int code = 32; code <= 126; ++code) {
    const char c = static_cast<char>(code);
    for (std::uint8_t row : glyphFor(c)) {
      EXPECT_EQ(row & 0x01, 0) << describe(c);
    }
  }
}

TEST(Font, OtherCharactersShowOneVisibleBox) {
  const Glyph& box = glyphFor('\x01');
  EXPECT_NE(box, kBlank);
  for (int code = 32; code <= 126; ++code) {
    EXPECT_NE(box, glyphFor(static_cast<char>(code))) << describe(static_cast<char>(code));
  }
  // The bytes above 127 are negative where char is signed, the end most likely to go wrong.
  for (char c : {'\0', '\x01', '\t', '\n', '\x1f', '\x7f', '\x80', '\xa0', '\xe4', '\xff'}) {
    EXPECT_EQ(glyphFor(c), box) << static_cast<int>(c);
  }
}

// The characters the game prints (the menu, "Game Over!" and the points), as the player sees them,
// pixel for pixel. Redrawing one of them changes what every player sees, so it takes redrawing
// its picture here as well.
struct Shown {
  std::string_view characters;
  std::array<std::string_view, 8> rows;  // the glyphs side by side, '#' lit
};

// clang-format off
constexpr Shown kShownGlyphs[] = {
    {"012345678", {"..###......#......###....#####......#....#####.....##....#####....###...",
                  ".#...#....##.....#...#......#......##....#........#..........#...#...#..",
                  ".#..##.....#.........#.....#......#.#....####....#..........#....#...#..",
                  ".#.#.#.....#........#.......#....#..#........#...####......#......###...",
                  ".##..#.....#.......#.........#...#####.......#...#...#....#......#...#..",
                  ".#...#.....#......#......#...#......#....#...#...#...#....#......#...#..",
                  "..###.....###....#####....###.......#.....###.....###.....#.......###...",
                  "........................................................................"}},
    {"9!=BEFGNO", {"..###......#.............####....#####...#####....###....#...#....###...",
                  ".#...#.....#.............#...#...#.......#.......#...#...#...#...#...#..",
                  ".#...#.....#.....#####...#...#...#.......#.......#.......##..#...#...#..",
                  "..####.....#.............####....####....####....#.###...#.#.#...#...#..",
                  ".....#.....#.....#####...#...#...#.......#.......#...#...#..##...#...#..",
                  "....#....................#...#...#.......#.......#...#...#...#...#...#..",
                  "..##.......#.............####....#####...#........####...#...#....###...",
                  "........................................................................"}},
    {"PSacdeikl", {".####.....###........................#.............#.....#........##....",
                  ".#...#...#...#.......................#...................#.........#....",
                  ".#...#...#........###.....####....####....###.....##.....#..#......#....",
                  ".####.....###........#...#.......#...#...#...#.....#.....#.#.......#....",
                  ".#...........#....####...#.......#...#...#####.....#.....##........#....",
                  ".#.......#...#...#...#...#.......#...#...#.........#.....#.#.......#....",
                  ".#........###.....####....####....####....####....###....#..#.......##..",
                  "........................................................................"}},
    {"mnprstuv", {"..........................................#.....................",
                  "..........................................#.....................",
                  ".##.#....####....####....#.##.....####...####....#...#...#...#..",
                  ".#.#.#...#...#...#...#...##..#...#........#......#...#...#...#..",
                  ".#.#.#...#...#...#...#...#........###.....#......#...#...#...#..",
                  ".#.#.#...#...#...####....#...........#....#..#...#...#....#.#...",
                  ".#.#.#...#...#...#.......#.......####......##.....####.....#....",
                  ".................#.............................................."}},
};
// clang-format on

TEST(Font, TheCharactersTheGamePrintsLookAsDrawn) {
  for (const Shown& shown : kShownGlyphs) {
    for (std::size_t i = 0; i < shown.characters.size(); ++i) {
      const char c = shown.characters[i];
      const Glyph& glyph = glyphFor(c);
      for (std::size_t row = 0; row < glyph.size(); ++row) {
        std::string drawn;
        for (int bit = 7; bit >= 0; --bit) {
          drawn += (glyph[row] >> bit) & 1 ? '#' : '.';
        }
        EXPECT_EQ(drawn, shown.rows[row].substr(8 * i, 8)) << describe(c) << " row " << row;
      }
    }
  }
}
}  // namespace
