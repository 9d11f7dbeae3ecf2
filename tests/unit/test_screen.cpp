// The screen model: drawing on pixels, text cells, the caption and what a refresh pass shows.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "board.h"
#include "fixture.h"
#include "screen_model.h"
#include "testing.h"

namespace {

int countPixels(Color color) {
  int count = 0;
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      count += theScreen().pixel(x, y) == color ? 1 : 0;
    }
  }
  return count;
}

Sprite gradientSprite() {
  Sprite sprite;
  for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
    sprite.pixels[i] = 0xFF000000u | static_cast<Color>(i * 0x030201u);
  }
  return sprite;
}

using ScreenTest = HeadlessTest;

TEST_F(ScreenTest, FillBoxPaintsBothCornersIncludedAndClips) {
  fillBox(8, 8, 15, 15, 0x123456);
  EXPECT_EQ(countPixels(0x123456), 64);
  EXPECT_EQ(theScreen().pixel(8, 8), 0x123456u);
  EXPECT_EQ(theScreen().pixel(15, 15), 0x123456u);
  EXPECT_EQ(theScreen().pixel(16, 15), black);

  // The corners may come in any order.
  for (const auto& [x1, y1, x2, y2] : {std::array{15, 15, 8, 8}, std::array{15, 8, 8, 15}}) {
    clearScreen();
    fillBox(x1, y1, x2, y2, 0x123456);
    EXPECT_EQ(countPixels(0x123456), 64) << x1 << "," << y1 << " to " << x2 << "," << y2;
    EXPECT_EQ(theScreen().pixel(8, 8), 0x123456u);
  }

  clearScreen();
  fillBox(396, 396, 403, 403, 0x654321);  // only the 4 x 4 on the screen
  EXPECT_EQ(countPixels(0x654321), 16);
  // Wholly off the screen, also beside or below it where the other corners' span is on it.
  for (const auto& [x1, y1, x2, y2] :
       {std::array{-8, -8, -1, -1}, std::array{400, 8, 407, 15}, std::array{408, 8, 415, 15},
        std::array{8, 400, 15, 407}, std::array{-8, 8, -1, 15}, std::array{-16, 8, -9, 15}}) {
    fillBox(x1, y1, x2, y2, 0x111111);
    EXPECT_EQ(countPixels(0x111111), 0) << x1 << "," << y1 << " to " << x2 << "," << y2;
  }
}

TEST_F(ScreenTest, DrawImageClipsAtTheEdges) {
  struct Case {
    int x, y, visiblePixels;
  };
  const Sprite sprite = createImage(8, 8, 0xABCDEF);
  for (const Case c :
       {Case{396, 0, 32}, Case{-8, 0, 0}, Case{-4, -4, 16}, Case{392, 396, 32}, Case{400, 0, 0},
        Case{100, 100, 64}, Case{0, 399, 8}, Case{-7, 0, 8}, Case{399, 399, 1}}) {
    clearScreen();
    drawImage(c.x, c.y, sprite, DrawMode::Copy);
    EXPECT_EQ(countPixels(0xABCDEF), c.visiblePixels) << "at " << c.x << "," << c.y;
  }
  clearScreen();
  drawImage(396, 0, gradientSprite(), DrawMode::Copy);
  EXPECT_EQ(theScreen().pixel(396, 0), gradientSprite().at(0, 0));
  EXPECT_EQ(theScreen().pixel(399, 7), gradientSprite().at(3, 7));
}

TEST_F(ScreenTest, CopyWritesTheKeyColourAndXorTwiceRestores) {
  fillBox(0, 0, 399, 399, 0x00FF8800);
  drawImage(40, 40, createImage(8, 8), DrawMode::Copy);
  EXPECT_EQ(screenCell(40, 40), createImage(8, 8));

  const Sprite before = screenCell(100, 100);
  drawImage(100, 100, gradientSprite(), DrawMode::Xor);
  EXPECT_EQ(theScreen().pixel(101, 100), 0x00FF8800u ^ gradientSprite().at(1, 0));
  drawImage(100, 100, gradientSprite(), DrawMode::Xor);
  EXPECT_EQ(screenCell(100, 100), before);
}

TEST_F(ScreenTest, PrintAtPaintsWholeCellsAndMovesTheCursorToTheNextRow) {
  fillBox(0, 0, 399, 399, 0x336699);
  printAt(3, 5, "Ab 1");
  EXPECT_EQ(textAt(3, 5, 4), "Ab 1");
  // The cell of the space is painted black, not left as it was.
  EXPECT_EQ(screenCell(8 * 6, 8 * 2), createImage(8, 8, black));
  EXPECT_EQ(theScreen().pixel(8 * 4 - 1, 8 * 2), 0x336699u);
  EXPECT_EQ(theScreen().pixel(8 * 8, 8 * 2), 0x336699u);
  EXPECT_EQ(textCursor().row, 4);
  EXPECT_EQ(textCursor().column, 1);
}

TEST_F(ScreenTest, TextPastTheLastColumnOrRowIsDropped) {
  printAt(50, 48, "abcdef");
  EXPECT_EQ(textAt(50, 48, 3), "abc");
  printAt(51, 1, "x");
  printAt(0, 1, "x");
  EXPECT_EQ(textCursor().row, 1);
  printAt(1, -1, "xyz");
  EXPECT_EQ(textAt(1, 1, 1), "z");

  // Of a text that starts left of the first column, nothing lands anywhere but its own cells.
  clearScreen();
  printAt(2, 1, "z");
  const int whiteOfZ = countPixels(0xFFFFFFu);
  clearScreen();
  printAt(2, -1, "xyz");
  EXPECT_EQ(countPixels(0xFFFFFFu), whiteOfZ);
}

TEST_F(ScreenTest, CaptionKeepsTheFirst127Characters) {
  const std::string longText(200, 'x');
  setCaption(longText);
  EXPECT_EQ(theScreen().caption(), longText.substr(0, 127));
  setCaption("kurz");
  EXPECT_EQ(theScreen().caption(), "kurz");
}

class CountingTarget final : public RefreshAndEventTarget {
 public:
  void uploadRows(int firstRow, int rowCount, const Color*) override {
    uploads.push_back({firstRow, rowCount});
  }
  void present() override { ++presents; }
  void applyCaption(const std::string& caption) override { captions.push_back(caption); }
  void handleEvents() override { ++eventPasses; }

  std::vector<std::pair<int, int>> uploads;
  std::vector<std::string> captions;
  int presents = 0;
  int eventPasses = 0;
};

TEST_F(ScreenTest, RefreshUploadsOnlyTheRowsChangedSinceTheLastPass) {
  CountingTarget target;
  EXPECT_TRUE(theScreen().refreshPass(target));  // the reset screen shows once, whole
  EXPECT_EQ(target.uploads, (std::vector<std::pair<int, int>>{{0, 400}}));

  target = {};
  EXPECT_FALSE(theScreen().refreshPass(target));
  EXPECT_TRUE(target.uploads.empty());
  EXPECT_EQ(target.presents, 0);
  EXPECT_EQ(target.eventPasses, 1);  // events are handled on every pass

  fillBox(10, 17, 10, 17, 0x010101);
  drawImage(0, 100, createImage(8, 8), DrawMode::Copy);
  EXPECT_TRUE(theScreen().refreshPass(target));
  EXPECT_EQ(target.uploads, (std::vector<std::pair<int, int>>{{17, 1}, {100, 8}}));
  EXPECT_EQ(target.presents, 1);

  target = {};
  printAt(20, 3, "x");
  theScreen().refreshPass(target);
  EXPECT_EQ(target.uploads, (std::vector<std::pair<int, int>>{{152, 8}}));

  target = {};
  clearScreen();
  theScreen().refreshPass(target);
  EXPECT_EQ(target.uploads, (std::vector<std::pair<int, int>>{{0, 400}}));
}

TEST_F(ScreenTest, CaptionReachesTheWindowAtTheNextPass) {
  CountingTarget target;
  setCaption("eins");
  setCaption("zwei");
  theScreen().refreshPass(target);
  theScreen().refreshPass(target);
  EXPECT_EQ(target.captions, std::vector<std::string>{"zwei"});
}

}  // namespace

namespace {

struct CountingListener final : ChangeListener {
  void screenChanged() override { ++notices; }
  int notices = 0;
};

TEST_F(ScreenTest, TheWindowHearsOfChangesOnlyWhenTheLockIsFree) {
  CountingTarget target;
  theScreen().refreshPass(target);
  CountingListener listener;
  const int& changeNotices = listener.notices;
  theScreen().setChangeListener(&listener);
  fillBox(0, 0, 7, 7, 0x222222);
  EXPECT_EQ(changeNotices, 1);
  lockScreen();
  drawImage(8, 8, createImage(8, 8), DrawMode::Copy);
  printAt(3, 1, "x");
  EXPECT_EQ(changeNotices, 1);  // nothing can be shown before the unlock
  unlockScreen();
  EXPECT_EQ(changeNotices, 2);
  theScreen().refreshPass(target);
  lockScreen();
  unlockScreen();  // nothing drawn meanwhile: nothing to wake for
  EXPECT_EQ(changeNotices, 2);
  theScreen().setChangeListener(nullptr);
}

}  // namespace

namespace {

using LockTest = HeadlessTest;

// The twin shows and takes keys only in its passes, under the lock, as the real window does.
TEST_F(LockTest, ABatchDrawnUnderTheLockShowsOnlyAfterTheUnlock) {
  openScreen(400, 400, 32, 1, false);
  sleepMs(10);
  const Sprite sprite = createImage(8, 8, 0x00ff00);
  lockScreen();
  drawImage(16, 16, sprite, DrawMode::Copy);
  platform.script({{platform.nowMs(), Key::Up}});
  EXPECT_EQ(presentedCell(platform, 16, 16), createImage(8, 8, black));
  EXPECT_EQ(readKey(), Key::None);  // the key waits for a pass, and no pass runs while held
  unlockScreen();
  sleepMs(10);
  EXPECT_EQ(presentedCell(platform, 16, 16), sprite);
  EXPECT_EQ(readKey(), Key::Up);
}

TEST_F(LockTest, TheWindowThreadCannotTakeTheLockWhileTheGameHoldsIt) {
  openScreen(400, 400, 32, 1, false);
  // The window's passes take the lock on a thread of their own.
  const auto windowGetsTheLock = [] {
    bool got = false;
    std::thread window([&got] {
      got = theScreen().mutex().try_lock();
      if (got) {
        theScreen().mutex().unlock();
      }
    });
    window.join();
    return got;
  };
  lockScreen();
  EXPECT_FALSE(windowGetsTheLock());
  unlockScreen();
  EXPECT_TRUE(windowGetsTheLock());
}

TEST_F(LockTest, TakingAHeldLockOrReleasingAFreeOneDoesNothing) {
  openScreen(400, 400, 32, 1, false);
  unlockScreen();
  // On a thread of its own, so that a second lock that waits for the first fails the test
  // instead of hanging it.
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread game([&done] {
    lockScreen();
    lockScreen();
    unlockScreen();  // one release frees it, however often it was taken
    done.set_value();
  });
  if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "a second lockScreen waited for the lock the game already held";
    std::abort();  // the thread cannot be got back, and every later test would wait on the lock
  }
  game.join();
  EXPECT_FALSE(theScreen().heldByGame());
  EXPECT_NO_THROW(sleepMs(10));
}

TEST_F(LockTest, EndingTheProgramReleasesTheLock) {
  openScreen(400, 400, 32, 1, false);
  lockScreen();
  EXPECT_THROW(endProgram(0), ProgramEnded);
  // The window's last pass has to get the lock to finish.
  EXPECT_FALSE(theScreen().heldByGame());
  EXPECT_NO_THROW(sleepMs(10));
}

TEST_F(LockTest, PausingOrWaitingWhileHoldingTheLockFailsLoudly) {
  openScreen(400, 400, 32, 1, false);
  lockScreen();
  EXPECT_THROW(sleepMs(10), LockHeldWhileWaiting);
  EXPECT_THROW(waitForKeyPress(), LockHeldWhileWaiting);
  EXPECT_THROW(waitForKey(), LockHeldWhileWaiting);
  unlockScreen();
}

}  // namespace
