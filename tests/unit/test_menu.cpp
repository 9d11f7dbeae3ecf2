// The menu, through whole runs of the program with scripted keys.

#include <gtest/gtest.h>

#include "fixture.h"
#include "key_queue.h"
#include "screen_model.h"
#include "testing.h"

namespace {

using MenuTest = HeadlessTest;

void expectMenuLines() {
  EXPECT_EQ(textAt(24, 13, 24), "F1 = Neues Spiel starten");
  EXPECT_EQ(textAt(25, 18, 13), "Esc = Beenden");
}

std::vector<Color> screenPixels() {
  std::vector<Color> pixels;
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      pixels.push_back(theScreen().pixel(x, y));
    }
  }
  return pixels;
}

TEST_F(MenuTest, TheFirstMenuStandsAloneOnABlackScreenAndIsShown) {
  platform.stopAt(100);
  EXPECT_EQ(runProgram(), std::nullopt);
  expectMenuLines();
  EXPECT_EQ(presentedCell(platform, 8 * 12, 8 * 23), screenCell(8 * 12, 8 * 23));
  // Nothing but the two lines: clearing their cells leaves a black screen.
  fillBox(8 * 12, 8 * 23, 8 * 36 - 1, 8 * 25 - 1, black);
  EXPECT_TRUE(screenIsBlack());
  EXPECT_EQ(platform.windowCaption(), "snake");
}

TEST_F(MenuTest, OtherKeysReprintTheSameLinesAndChangeNoPixel) {
  platform.stopAt(200);
  runProgram();
  const std::vector<Color> untouched = screenPixels();

  restartAt(1000);
  platform.script({{5, Key::Other}, {9, Key::Up}, {13, Key::Enter}, {14, Key::Right}});
  platform.stopAt(200);
  EXPECT_EQ(runProgram(), std::nullopt);
  expectMenuLines();
  EXPECT_EQ(screenPixels(), untouched);
  EXPECT_EQ(queuedKeyCount(), 0);  // every key was read and acted on
}

TEST_F(MenuTest, EscapeAndCloseEndWithStatusZero) {
  for (const Key key : {Key::Escape, Key::Close}) {
    restartAt(1000);
    platform.script({{30, Key::Other}, {40, key}});
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(platform.windowOpen());
    EXPECT_EQ(platform.nowMs(), 40);  // acted on within the millisecond it arrived
  }
}

}  // namespace
