// Whole runs of the program, menu and games, with keys scripted in virtual time.

#include <gtest/gtest.h>

#include "fixture.h"
#include "screen_model.h"

namespace {

constexpr double foodOnStartCellSecond = 1521;

class SessionTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    sprites = assetSprites();
  }

  bool menuShown() const {
    return textAt(24, 13, 24) == "F1 = Neues Spiel starten" &&
           textAt(25, 18, 13) == "Esc = Beenden";
  }

  SpriteSet sprites;
};

TEST_F(SessionTest, EscapeLeavesTheGamesPictureUnderTheMenuAndASecondEscapeEnds) {
  // F1 at 5 ms; the first tick reads its key after 120 ms, so Right acts in it.
  platform.script({{5, Key::F1}, {60, Key::Right}, {400, Key::Escape}, {900, Key::Escape}});
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(platform.nowMs(), 900);
  EXPECT_TRUE(menuShown());
  EXPECT_EQ(cellLetter(sprites, 224, 200), 'H');  // moved three cells, then left
  EXPECT_EQ(cellLetter(sprites, 200, 200), 'H');  // the start cell never reached slot 2
  EXPECT_EQ(theScreen().caption(), "0 Punkte    Laenge = 1");
}

TEST_F(SessionTest, AWallReturnsQuietlyToTheMenuOverTheLastPicture) {
  platform.script({{5, Key::F1}, {60, Key::Up}});
  platform.stopAt(60'000);
  EXPECT_EQ(runProgram(), std::nullopt);
  EXPECT_TRUE(menuShown());
  EXPECT_EQ(textAt(25, 20, 10).find("Game"), std::string::npos);
  // A snake of length 1 that hits the wall leaves no picture of itself; the start cell keeps
  // its picture, since the very first tick turned the snake.
  for (int y = 0; y < 8 * 23; y += 8) {  // down to the menu's first line
    EXPECT_EQ(cellLetter(sprites, 200, y), '.') << y;
  }
  EXPECT_EQ(cellLetter(sprites, 200, 200), 'H');
}

TEST_F(SessionTest, TheKeyThatEndsGameOverIsTheMenusFirstKey) {
  restartAt(foodOnStartCellSecond);
  // The food on the start cell ends the game at the second idle tick, at 5 + 240 ms.
  platform.script({{5, Key::F1}, {1000, Key::F1}});
  platform.stopAt(1100);
  EXPECT_EQ(runProgram(), std::nullopt);
  // The F1 that dismissed the message started the next game at once: no menu, a fresh board.
  EXPECT_FALSE(menuShown());
  EXPECT_EQ(cellLetter(sprites, 200, 200), 'H');
  EXPECT_EQ(theScreen().caption(), "0 Punkte    Laenge = 1");
}

TEST_F(SessionTest, AfterGameOverTheMenuStandsAloneOnBlack) {
  restartAt(foodOnStartCellSecond);
  platform.script({{5, Key::F1}, {1000, Key::Other}});
  platform.stopAt(1100);
  EXPECT_EQ(runProgram(), std::nullopt);
  EXPECT_TRUE(menuShown());
  fillBox(8 * 12, 8 * 23, 8 * 36 - 1, 8 * 25 - 1, black);
  EXPECT_TRUE(screenIsBlack());
  EXPECT_EQ(theScreen().caption(), "13 Punkte    Laenge = 2");
}

TEST_F(SessionTest, CloseEndsTheProgramWithStatusZeroWhereverItComes) {
  struct Case {
    const char* where;
    double startSecond;
    std::vector<ScriptedKey> keys;
  };
  const Case cases[] = {
      {"in the menu", 1000, {{50, Key::Close}}},
      {"in a tick", 1000, {{5, Key::F1}, {50, Key::Right}, {300, Key::Close}}},
      {"in the pause", 1000, {{5, Key::F1}, {50, Key::Enter}, {3000, Key::Close}}},
      {"at the game-over wait", foodOnStartCellSecond, {{5, Key::F1}, {3000, Key::Close}}},
  };
  for (const Case& c : cases) {
    restartAt(c.startSecond);
    platform.script(c.keys);
    EXPECT_EQ(runProgram(), 0) << c.where;
    EXPECT_FALSE(platform.windowOpen()) << c.where;
    EXPECT_LT(platform.nowMs(), 3200) << c.where;
  }
}

// Where the game waits for an answer to its words the screen says it shows text; a running or
// paused game shows none (the page offers its Esc button by this).
TEST_F(SessionTest, TheScreenShowsTextInTheMenuAndAtGameOverOnly) {
  struct Case {
    const char* where;
    double startSecond;
    std::vector<ScriptedKey> keys;
    std::int64_t stopMs;
    bool showsText;
  };
  const Case cases[] = {
      {"in the first menu", 1000, {}, 50, true},
      {"in a tick", 1000, {{5, Key::F1}, {50, Key::Right}}, 600, false},
      {"in the pause", 1000, {{5, Key::F1}, {50, Key::Enter}}, 3000, false},
      {"at the game-over wait", foodOnStartCellSecond, {{5, Key::F1}}, 3000, true},
      {"in the menu after a game", 1000, {{5, Key::F1}, {300, Key::Escape}}, 600, true},
      {"in the game after game over",
       foodOnStartCellSecond,
       {{5, Key::F1}, {1000, Key::F1}},
       1100,
       false},
  };
  for (const Case& c : cases) {
    restartAt(c.startSecond);
    platform.script(c.keys);
    platform.stopAt(c.stopMs);
    EXPECT_EQ(runProgram(), std::nullopt) << c.where;
    EXPECT_EQ(theScreen().showsText(), c.showsText) << c.where;
  }
}

TEST_F(SessionTest, FiveGamesInARowEachStartFresh) {
  std::vector<ScriptedKey> keys;
  for (int game = 0; game < 5; ++game) {
    const std::int64_t start = 1000 * game;
    keys.push_back({start + 5, Key::F1});
    keys.push_back({start + 50, game % 2 == 0 ? Key::Left : Key::Down});
    keys.push_back({start + 700, Key::Escape});
  }
  keys.push_back({5500, Key::Escape});
  platform.script(keys);
  EXPECT_EQ(runProgram(), 0);
  EXPECT_TRUE(menuShown());
  EXPECT_EQ(theScreen().caption(), "0 Punkte    Laenge = 1");
  // The last game started on a cleared board and moved five cells left: only its start cell and
  // its head remain, nothing of the game before it that went down.
  EXPECT_EQ(cellLetter(sprites, 200, 200), 'H');
  EXPECT_EQ(cellLetter(sprites, 160, 200), 'H');
  EXPECT_EQ(cellLetter(sprites, 176, 200), '.');
  EXPECT_EQ(cellLetter(sprites, 200, 240), '.');
}

}  // namespace
