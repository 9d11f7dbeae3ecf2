// Where the picture and its frame sit on surfaces of several sizes, and a row scaled up for
// surfaces of every depth.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fullscreen_layout.h"

// Readable in a failure: the factor, then each line at its place.
void PrintTo(const CaptionPlacement& placement, std::ostream* out) {
  *out << "factor " << placement.factor;
  for (const CaptionLine& line : placement.lines) {
    *out << ", \"" << line.text << "\" at (" << line.x << ", " << line.y << ")";
  }
}

namespace {

TEST(PictureLayout, ScalesByTheLargestWholeFactorAndCentres) {
  struct Case {
    int width;
    int height;
    PictureLayout expected;
  };
  const Case cases[] = {
      {400, 400, {1, 0, 0, 400, 400}},       // the window itself
      {1024, 768, {1, 312, 184, 400, 400}},  // too small for 2: centred at 1
      {800, 800, {2, 0, 0, 400, 400}},
      {1920, 1080, {2, 560, 140, 400, 400}},
      {3840, 2160, {5, 920, 80, 400, 400}},
      {300, 200, {1, 0, 0, 300, 200}},  // smaller than the picture: its top-left part
      {0, 0, {1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureLayout(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(PictureLayout, TheFrameHugsThePictureFromOutside) {
  struct Case {
    int width, height;
    std::array<Rect, 4> frame;  // above and below over both corners, then left and right
  };
  const Case cases[] = {
      // Factor 2: the picture covers x 560..1359 and y 140..939; the frame is one pixel wide.
      {1920,
       1080,
       {Rect{559, 139, 802, 1}, {559, 940, 802, 1}, {559, 140, 1, 800}, {1360, 140, 1, 800}}},
      // Factor 1, where half a scaled pixel rounds down to nothing: still one pixel.
      {640, 480, {Rect{119, 39, 402, 1}, {119, 440, 402, 1}, {119, 40, 1, 400}, {520, 40, 1, 400}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameAround(pictureLayout(c.width, c.height), c.width, c.height), c.frame)
        << c.width << " x " << c.height;
  }
}

TEST(PictureLayout, NoFrameWhereTheSurfaceLeavesNoRoom) {
  for (const auto& [width, height] : {std::pair{400, 400}, std::pair{800, 800}}) {
    for (const Rect& band : frameAround(pictureLayout(width, height), width, height)) {
      EXPECT_TRUE(band.w == 0 || band.h == 0) << width << " x " << height;
    }
  }
  // Room at the sides only, as on a wide screen exactly two pictures high.
  const std::array<Rect, 4> wide = frameAround(pictureLayout(1280, 800), 1280, 800);
  EXPECT_EQ(wide[0].h, 0);
  EXPECT_EQ(wide[1].h, 0);
  EXPECT_EQ(wide[2], (Rect{239, 0, 1, 800}));
  EXPECT_EQ(wide[3], (Rect{1040, 0, 1, 800}));
}

TEST(PictureLayout, ARoomOfOnePixelTakesTheFrame) {
  // One pixel more than two pictures each way: the picture stays at the corner, and the frame
  // fits below it and right of it only.
  const PictureLayout layout = pictureLayout(801, 801);
  EXPECT_EQ(layout, (PictureLayout{2, 0, 0, 400, 400}));
  const std::array<Rect, 4> frame = frameAround(layout, 801, 801);
  EXPECT_EQ(frame[0].h, 0);
  EXPECT_EQ(frame[1], (Rect{0, 800, 801, 1}));
  EXPECT_EQ(frame[2].w, 0);
  EXPECT_EQ(frame[3], (Rect{800, 0, 1, 800}));
}

TEST(PictureLayout, AtLargeFactorsTheFrameGrowsButStaysThin) {
  const std::array<Rect, 4> frame = frameAround(pictureLayout(3840, 2160), 3840, 2160);
  EXPECT_EQ(frame[2], (Rect{918, 80, 2, 2000}));
}

TEST(PlaceCaption, TakesTheLargestFactorThatFitsAboveOrBesideThePicture) {
  const std::string game = "0 Punkte    Laenge = 1";
  struct Case {
    int width, height;
    std::string caption;
    CaptionPlacement expected;
  };
  const Case cases[] = {
      // 140 pixels above, less the frame's one: 22 glyphs of 16 pixels, centred each way.
      {1920, 1080, game, {2, {{784, 61, game}}}},
      // Nothing above: two lines beside, in the 239 pixels left of the frame, at most the
      // picture's factor though 5 would fit a short name.
      {1280, 800, game, {2, {{39, 384, "0 Punkte"}, {39, 400, "Laenge = 1"}}}},
      {1280, 800, "snake", {2, {{79, 392, "snake"}}}},
      // Factor 3 for the picture; 199 pixels beside hold ten glyphs of 16, not of 24.
      {1600, 1200, game, {2, {{19, 584, "0 Punkte"}, {19, 600, "Laenge = 1"}}}},
      // Odd sizes: 183 pixels above at factor 1; 14 above at 1 lose to 2 beside.
      {1366, 768, game, {1, {{595, 87, game}}}},
      {1600, 830, game, {2, {{119, 399, "0 Punkte"}, {119, 415, "Laenge = 1"}}}},
      // A long score leaves one line of 16 glyphs beside, at factor 1.
      {1280,
       800,
       "123456789 Punkte    Laenge = 1234",
       {1, {{55, 392, "123456789 Punkte"}, {55, 400, "Laenge = 1234"}}}},
      // A name beyond ASCII: a box for each character, of two bytes or of three, as the title
      // bar shows one character; a stray byte is a box of its own.
      {1920, 1080, "Schl\xc3\xa4nge \xe2\x82\xac\xa4", {2, {{872, 61, "Schl\x7fnge \x7f\x7f"}}}},
      // Too small, even at factor 1, or no margin at all: left out whole.
      {400, 400, game, {}},
      {420, 408, game, {}},
      {801, 801, game, {}},
      {1920, 1080, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placeCaption(pictureLayout(c.width, c.height), c.width, c.height, c.caption),
              c.expected)
        << c.width << " x " << c.height << " " << c.caption;
  }
}

TEST(PlaceCaption, NeverCoversThePictureOrItsFrame) {
  const std::string captions[] = {"0 Punkte    Laenge = 1", "snake", "1 2  3   4    5"};
  for (int width = 400; width <= 2000; width += 37) {
    for (int height = 400; height <= 1300; height += 29) {
      const PictureLayout layout = pictureLayout(width, height);
      const std::array<Rect, 4> frame = frameAround(layout, width, height);
      // The picture and its frame as one box.
      const int boxLeft = layout.left - frame[2].w;
      const int boxTop = layout.top - frame[0].h;
      const int boxRight = layout.left + layout.columns * layout.factor + frame[3].w;
      const int boxBottom = layout.top + layout.rows * layout.factor + frame[1].h;
      for (const std::string& caption : captions) {
        const CaptionPlacement placement = placeCaption(layout, width, height, caption);
        EXPECT_LE(placement.factor, layout.factor);
        for (const CaptionLine& line : placement.lines) {
          const int right = line.x + static_cast<int>(line.text.size()) * 8 * placement.factor;
          const int bottom = line.y + 8 * placement.factor;
          const bool onSurface = line.x >= 0 && line.y >= 0 && right <= width && bottom <= height;
          const bool clear =
              right <= boxLeft || line.x >= boxRight || bottom <= boxTop || line.y >= boxBottom;
          EXPECT_TRUE(onSurface && clear) << width << " x " << height << " " << caption;
        }
      }
    }
  }
}

TEST(WidenRow, RepeatsEachPixelFactorTimesAtEveryDepth) {
  constexpr int count = 3;
  for (const int bytesPerPixel : {1, 2, 3, 4}) {
    for (const int factor : {1, 2, 3}) {
      // Storage of 32-bit words, so that 4-byte pixels are aligned as on a surface; one spare
      // word at the end must stay untouched.
      const auto size = static_cast<std::size_t>(bytesPerPixel);
      const std::size_t rowBytes = count * size * static_cast<std::size_t>(factor);
      std::array<std::uint32_t, count> sourceWords{};
      std::array<std::uint32_t, count * 3 + 1> targetWords{};
      targetWords.fill(0xEEEEEEEEu);
      auto* source = reinterpret_cast<std::uint8_t*>(sourceWords.data());
      auto* target = reinterpret_cast<std::uint8_t*>(targetWords.data());
      std::uint8_t next = 0x10;
      for (std::uint8_t* byte = source; byte < source + count * size; ++byte) {
        *byte = next++;
      }
      widenRow(source, count, bytesPerPixel, factor, target);
      std::vector<std::uint8_t> wanted;
      for (int x = 0; x < count; ++x) {
        for (int i = 0; i < factor; ++i) {
          for (std::size_t b = 0; b < size; ++b) {
            wanted.push_back(source[static_cast<std::size_t>(x) * size + b]);
          }
        }
      }
      EXPECT_EQ(std::vector<std::uint8_t>(target, target + rowBytes), wanted)
          << bytesPerPixel << " bytes, factor " << factor;
      EXPECT_EQ(target[rowBytes], 0xEE) << bytesPerPixel << " bytes, factor " << factor;
    }
  }
}

}  // namespace
