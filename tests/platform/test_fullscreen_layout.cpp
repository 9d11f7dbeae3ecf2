// Where the picture and its frame sit on surfaces of several sizes, and a row scaled up for
// surfaces of every depth.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fullscreen_layout.h"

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
