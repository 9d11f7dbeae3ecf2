// A game's rules under the virtual clock: set-up, eating, the tick, and how games end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "fixture.h"
#include "key_queue.h"
#include "screen_model.h"
#include "testing.h"

namespace {

constexpr Position startPosition{startCell, startCell};
constexpr Position farCorner{392, 392};

// A start second whose first two placements put the food on the start cell.
constexpr double foodOnStartCellSecond = 1521;

// Removes the target first: MinGW's copy_file refuses to overwrite an existing file whatever the
// options say.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove(to);
  std::filesystem::copy_file(from, to);
}

class GameTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    openScreen(screenWidth, screenHeight, 32, 1, false);
    sprites = assetSprites();
  }

  // A fresh game whose food lies out of the snake's way in the bottom-right corner.
  GameState quietGame() {
    GameState state = startGame();
    state.food = farCorner;
    return state;
  }

  static std::optional<GameEnd> tickWith(GameState& state, Key key) {
    if (key != Key::None) {
      queueKey(key);
    }
    return gameTick(state);
  }

  char cell(Position p) const { return cellLetter(sprites, p.x, p.y); }

  SpriteSet sprites;
};

// Lays a snake on the board as the ticks leave it: slot 1 and slot 2 the head, then the body to
// the tail in slot length + 1.
void placeSnake(GameState& state, const std::vector<Position>& cells, Direction heading) {
  state.length = static_cast<std::int32_t>(cells.size());
  state.setSlot(1, cells.front());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    state.setSlot(static_cast<std::int32_t>(i) + 2, cells[i]);
    drawImage(cells[i].x, cells[i].y, state.sprites.head, DrawMode::Copy);
  }
  state.heading = heading;
}

// The cells of a snake laid in straight runs from one corner to the next, head first.
std::vector<Position> cellsThrough(std::initializer_list<Position> corners) {
  std::vector<Position> cells{*corners.begin()};
  for (const Position& corner : corners) {
    while (cells.back() != corner) {
      Position next = cells.back();
      next.x += cellSize * ((corner.x > next.x) - (corner.x < next.x));
      next.y += cellSize * ((corner.y > next.y) - (corner.y < next.y));
      cells.push_back(next);
    }
  }
  return cells;
}

// What the window shows of a cell is what was drawn there.
bool shownAsDrawn(const HeadlessPlatform& platform, Position p) {
  return presentedCell(platform, p.x, p.y) == screenCell(p.x, p.y);
}

// ---- Set-up ----

TEST_F(GameTest, StartGameDrawsTheHeadAndTheFoodOnAClearedBoard) {
  fillBox(0, 0, 399, 399, 0x203040);
  const GameState state = startGame();
  EXPECT_EQ(state.length, 1);
  EXPECT_EQ(state.tickDelay, 120);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.heading, Direction::None);
  EXPECT_EQ(state.slot(1), startPosition);
  EXPECT_EQ(state.slot(2), (Position{0, 0}));
  for (const Position& bonus : {state.bonus1, state.bonus2, state.bonus3}) {
    EXPECT_EQ(bonus, (Position{absentX, absentY}));
  }
  EXPECT_EQ(theScreen().caption(), "0 Punkte    Laenge = 1");
  EXPECT_EQ(state.sprites.head, sprites.head);
  EXPECT_EQ(state.sprites.bonus3, sprites.bonus3);
  EXPECT_EQ(state.sprites.blank, createImage(8, 8, black));

  std::vector<std::string> expected(50, std::string(50, '.'));
  expected[25][25] = 'H';
  expected[static_cast<std::size_t>(state.food.y / 8)][static_cast<std::size_t>(state.food.x / 8)] =
      'F';
  EXPECT_EQ(board(sprites), expected);
}

TEST_F(GameTest, RandomCellsLieOnTheFortyEightInnerCells) {
  reseed(42);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 20000; ++i) {
    seen.insert(randomCell());
  }
  EXPECT_EQ(seen.size(), 48u);
  EXPECT_EQ(*seen.begin(), 16);
  EXPECT_EQ(*seen.rbegin(), 392);
  for (const std::int32_t v : seen) {
    EXPECT_EQ(v % 8, 0);
  }
}

TEST_F(GameTest, FoodOnTheStartCellIsXoredWithTheHeadAndEatenAtOnce) {
  restartAt(foodOnStartCellSecond);
  GameState state = startGame();
  ASSERT_EQ(state.food, startPosition);
  Sprite mixed = sprites.head;
  for (std::size_t i = 0; i < mixed.pixels.size(); ++i) {
    mixed.pixels[i] ^= sprites.food.pixels[i];
  }
  EXPECT_EQ(screenCell(200, 200), mixed);

  // The first tick eats: no pause, no move, the snake grows.
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(state.length, 2);
  EXPECT_EQ(platform.nowMs(), 0);
  EXPECT_NE(state.food, startPosition);

  // Two ticks without an arrow and the unmoved head's copies meet the body test.
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  platform.script({{platform.nowMs() + 500, Key::Other}});  // ends the message's wait
  EXPECT_EQ(tickWith(state, Key::None), GameEnd::GameOver);
}

TEST_F(GameTest, MissingSpriteFilesShowAsMagentaSquares) {
  // Directories of their own: test runs from several build trees may share the machine.
  const std::filesystem::path empty = freshTemporaryDirectory("snake-test-no-sprites-");
  platform.setExecutablePath((empty / "snake").string());
  GameState state = quietGame();
  EXPECT_EQ(state.sprites.head, createImage(8, 8));
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(cell(startPosition), 'M');
  EXPECT_EQ(cell(farCorner), 'M');
  std::filesystem::remove_all(empty);
}

TEST_F(GameTest, EveryGameRereadsTheSpriteFilesInTheirOrder) {
  const std::filesystem::path dir = freshTemporaryDirectory("snake-test-reread-");
  const std::vector<std::string> names{"Bonus.bmp", "Futter.bmp", "Schlange.bmp", "Bonus2.bmp",
                                       "Bonus3.bmp"};
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    replaceFile(assetsDirectory() + "/" + name, dir / name);
    paths.push_back(dir.string() + "/" + name);  // the game appends the names as they are
  }
  platform.setExecutablePath((dir / "snake").string());
  EXPECT_EQ(startGame().sprites.head, sprites.head);
  EXPECT_EQ(std::vector(platform.pathsRead().end() - 5, platform.pathsRead().end()), paths);
  replaceFile(dir / "Futter.bmp", dir / "Schlange.bmp");
  EXPECT_EQ(startGame().sprites.head, sprites.food);
  std::filesystem::remove_all(dir);
}

// ---- Eating ----

TEST_F(GameTest, FoodIsWorthTwentyThirdsOfTheNewLengthAndSpeedsTheGameUp) {
  GameState state = quietGame();
  const std::int32_t scores[] = {13, 33, 60};
  for (const std::int32_t score : scores) {
    eatingTick(state);
    EXPECT_EQ(state.score, score);
  }
  EXPECT_EQ(state.length, 4);
  EXPECT_EQ(state.tickDelay, 117);
  EXPECT_EQ(theScreen().caption(), "60 Punkte    Laenge = 4");

  struct Case {
    std::int32_t newLength, worth;
  };
  for (const Case c : {Case{2, 13}, Case{3, 20}, Case{4, 27}, Case{5, 33}, Case{6, 40}}) {
    state.length = c.newLength - 1;
    state.score = 0;
    eatingTick(state);
    EXPECT_EQ(state.score, c.worth) << "growing to " << c.newLength;
  }
}

TEST_F(GameTest, FoodLowersTheDelayNoFurtherThanTenMilliseconds) {
  GameState state = quietGame();
  for (const auto& [before, after] :
       {std::pair{120, 119}, std::pair{11, 10}, std::pair{10, 10}, std::pair{-4, -4}}) {
    state.tickDelay = before;
    eatingTick(state);
    EXPECT_EQ(state.tickDelay, after);
  }
}

TEST_F(GameTest, GrowthLeavesTheTailInPlaceForOneTick) {
  GameState state = quietGame();
  const Position tail{184, 200};
  placeSnake(state, {{192, 200}, tail}, Direction::Right);
  state.setSlot(1, {200, 200});  // the head has just moved onto the food's cell
  state.food = {200, 200};
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);  // eats
  ASSERT_EQ(state.length, 3);
  state.food = farCorner;
  fillBox(0, 0, 7, 7, 0x777777);
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  // The slot past the old tail was never written: the erase hits (0, 0), not the tail.
  EXPECT_EQ(cell({0, 0}), '.');
  EXPECT_EQ(cell(tail), 'H');
  EXPECT_EQ(cell({208, 200}), 'H');
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(cell(tail), '.');
}

TEST_F(GameTest, EatingTicksInOneClockSecondReplayTheSameNumbers) {
  GameState state = quietGame();
  state.food = state.slot(1);
  eatingTick(state);
  const GameState first = state;

  // Move the head onto the food's cell within the same second: the replayed first placement is
  // the head's cell, caught at slot 1, painted black and placed anew.
  state.setSlot(1, first.food);
  drawImage(first.food.x, first.food.y, sprites.head, DrawMode::Copy);
  eatingTick(state);
  EXPECT_EQ(state.bonus1.x > 0, first.bonus1.x > 0);
  EXPECT_EQ(state.bonus2.x > 0, first.bonus2.x > 0);
  EXPECT_EQ(state.bonus3.x > 0, first.bonus3.x > 0);
  EXPECT_NE(state.food, first.food);
  EXPECT_EQ(cell(first.food), '.');
}

TEST_F(GameTest, FoodPlacedOnTheBodyIsPlacedAnewAndItsCellPaintedBlack) {
  GameState state = quietGame();
  const std::int64_t second = platform.nowMs();
  eatingTick(state);
  const Position firstFood = state.food;
  ASSERT_EQ(platform.nowMs(), second);

  // The same second again, with the body lying over that placement at slot 3.
  GameState replay = quietGame();
  placeSnake(replay, {{firstFood.x == 16 ? 24 : firstFood.x - 8, firstFood.y}, firstFood},
             Direction::Left);
  eatingTick(replay);
  EXPECT_NE(replay.food, firstFood);
  EXPECT_EQ(cell(firstFood), '.');
  EXPECT_EQ(replay.slot(3), firstFood);  // still part of the body, only no longer drawn
}

TEST_F(GameTest, TheMealsRollsAndPlacementsFollowTheClocksSecond) {
  constexpr Position none{absentX, absentY};
  struct Case {
    double second;
    Position bonus1, bonus2, bonus3, food;
    Position firstFood;  // placed at the set-up, in the second before
  };
  // The three rolls of each second, found once beforehand, are given in thousandths: each bound
  // is met by a roll equal to it, which places nothing, and by one just above it.
  const Case cases[] = {
      {4357, {72, 120}, {104, 200}, {296, 216}, {296, 304}, {144, 160}},  // 999, 947, 957
      {6648, {40, 168}, none, none, {208, 144}, {360, 48}},               // 992, 277, 950
      {1888, none, none, {184, 40}, {80, 264}, {360, 64}},                // 569, 900, 997
      {3615, none, none, none, {352, 120}, {136, 176}},                   // 980, 17, 949
      {1000, none, none, none, {248, 376}, {320, 72}},                    // 653, 205, 115
      {1113, {288, 328}, none, none, {152, 176}, {40, 104}},              // 981, 495, 645
      {1240, none, {64, 304}, none, {80, 344}, {208, 64}},                // 769, 901, 185
      {2491, none, none, {368, 288}, {392, 344}, {160, 320}},             // 960, 31, 951
  };
  for (const Case& c : cases) {
    // The game starts in the second before and has played on into this one by its meal.
    restartAt(c.second - 0.6);
    GameState state = startGame();
    EXPECT_EQ(state.food, c.firstFood) << c.second;
    sleepMs(700);
    for (int i = 0; i < 3; ++i) {
      random01();  // numbers drawn since the set-up, as bonus pick-ups draw them
    }
    state.food = state.slot(1);
    ASSERT_EQ(gameTick(state), std::nullopt);
    ASSERT_EQ(state.length, 2) << c.second;
    EXPECT_EQ(state.bonus1, c.bonus1) << c.second;
    EXPECT_EQ(state.bonus2, c.bonus2) << c.second;
    EXPECT_EQ(state.bonus3, c.bonus3) << c.second;
    EXPECT_EQ(state.food, c.food) << c.second;

    // The next tick draws what the meal placed.
    EXPECT_EQ(gameTick(state), std::nullopt);
    EXPECT_EQ(cell(c.food), 'F') << c.second;
    for (const auto& [bonus, letter] :
         {std::pair{c.bonus1, '1'}, std::pair{c.bonus2, '2'}, std::pair{c.bonus3, '3'}}) {
      if (bonus != none) {
        EXPECT_EQ(cell(bonus), letter) << c.second;
      }
    }
  }
}

TEST_F(GameTest, ItemsPlacedOnTheSnakeAtTheMealArePlacedAnew) {
  // This second's meal places all three bonuses, the third on the head's cell, and the food on
  // the tail's.
  restartAt(4357);
  GameState state = quietGame();
  const std::vector<Position> snake = cellsThrough({{296, 216}, {296, 304}});
  placeSnake(state, snake, Direction::Up);
  // Pictures right of and below the tail, to see that the food's black square covers one cell.
  const Position besideTail{304, 304};
  const Position belowTail{296, 312};
  for (const Position& p : {besideTail, belowTail}) {
    drawImage(p.x, p.y, sprites.head, DrawMode::Copy);
  }
  eatingTick(state);
  EXPECT_EQ(state.bonus1, (Position{72, 120}));
  EXPECT_EQ(state.bonus2, (Position{104, 200}));
  EXPECT_EQ(state.bonus3, (Position{264, 136}));
  EXPECT_EQ(state.food, (Position{320, 208}));
  // The food's first cell is painted black though the tail still lies there; a bonus placed
  // anew paints nothing.
  EXPECT_EQ(cell(snake.back()), '.');
  EXPECT_EQ(cell(besideTail), 'H');
  EXPECT_EQ(cell(belowTail), 'H');
  EXPECT_EQ(cell(snake.front()), 'H');
}

TEST_F(GameTest, ABonusPlacedUnderTheFoodIsHidden) {
  // This second's meal places bonus 2 and the food on one cell.
  restartAt(9760);
  GameState state = quietGame();
  eatingTick(state);
  ASSERT_EQ(state.food, (Position{96, 304}));
  ASSERT_EQ(state.bonus2, state.food);
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(cell(state.food), 'F');
}

TEST_F(GameTest, ItemsOnOneCellOfTheSnakeArePlacedAnewFoodFirstThenTheBonusesInTurn) {
  constexpr Position none{absentX, absentY};
  struct Case {
    double second;  // its meal places the items named on one cell, found beforehand
    Position shared;
    std::vector<Position> snake;
    Position food, bonus1, bonus2, bonus3;
  };
  const Case cases[] = {
      // The food and bonus 2, under the head.
      {9760, {96, 304}, {{96, 304}, {104, 304}}, {232, 96}, none, {368, 120}, none},
      // Bonuses 1 and 2, and bonuses 2 and 3, under the body behind the head.
      {964410,
       {112, 320},
       {{112, 312}, {112, 320}, {112, 328}},
       {120, 376},
       {360, 200},
       {296, 336},
       none},
      {31131, {64, 64}, {{64, 56}, {64, 64}, {64, 72}}, {384, 40}, none, {248, 304}, {80, 328}},
  };
  for (const Case& c : cases) {
    restartAt(c.second);
    GameState state = quietGame();
    placeSnake(state, c.snake, Direction::Up);
    eatingTick(state);
    EXPECT_EQ(state.food, c.food) << c.second;
    EXPECT_EQ(state.bonus1, c.bonus1) << c.second;
    EXPECT_EQ(state.bonus2, c.bonus2) << c.second;
    EXPECT_EQ(state.bonus3, c.bonus3) << c.second;
    EXPECT_EQ(cell(c.shared), c.shared == c.snake.front() ? '.' : 'H') << c.second;
  }
}

TEST_F(GameTest, FoodPlacedAnewIsComparedOnlyWithTheSlotsAfterIt) {
  // This second's meal places no bonus; its food goes first to (352, 120), then to (56, 352).
  restartAt(3615);
  GameState state = quietGame();
  // The tail lies on the first cell and the body just behind the head on the second, an earlier
  // slot, so the food comes to rest on the body.
  placeSnake(state, cellsThrough({{48, 352}, {352, 352}, {352, 120}}), Direction::Left);
  ASSERT_EQ(state.slot(3), (Position{56, 352}));
  ASSERT_EQ(state.slot(state.length + 1), (Position{352, 120}));
  eatingTick(state);
  EXPECT_EQ(state.food, (Position{56, 352}));
  EXPECT_EQ(cell({352, 120}), '.');
  EXPECT_EQ(cell({352, 128}), 'H');  // the black stays inside the food's cell
  // Every tick from now on draws the food over that body cell.
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(cell({56, 352}), 'F');
  EXPECT_EQ(cell({40, 352}), 'H');
}

TEST_F(GameTest, BonusesUnderTheFoodAreNotCollectedAtTheMeal) {
  GameState state = quietGame();  // a second whose meal rolls no bonus
  state.food = startPosition;
  state.bonus1 = startPosition;
  state.bonus2 = startPosition;
  state.bonus3 = startPosition;
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(state.length, 2);
  EXPECT_EQ(state.score, 13);
  EXPECT_EQ(state.tickDelay, 119);
  // Withdrawn, not collected: each keeps its y, and the blank drawn over them blackens the
  // head's own cell.
  for (const Position& bonus : {state.bonus1, state.bonus2, state.bonus3}) {
    EXPECT_EQ(bonus, (Position{absentX, startCell}));
  }
  EXPECT_EQ(cell(startPosition), '.');
  EXPECT_EQ(theScreen().caption(), "13 Punkte    Laenge = 2");
}

TEST_F(GameTest, BonusesOnTheBoardVanishAtTheNextFood) {
  GameState state = quietGame();
  state.bonus1 = {40, 48};
  state.bonus2 = {56, 64};
  state.bonus3 = {72, 80};
  // Drawn by copy, they show after every tick, not every other.
  for (int tick = 1; tick <= 3; ++tick) {
    EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
    ASSERT_EQ(cell(state.bonus1), '1') << "tick " << tick;
    ASSERT_EQ(cell(state.bonus2), '2') << "tick " << tick;
    ASSERT_EQ(cell(state.bonus3), '3') << "tick " << tick;
    ASSERT_EQ(cell(farCorner), 'F') << "tick " << tick;
    ASSERT_EQ(cell(startPosition), 'H') << "tick " << tick;
  }
  state.food = state.slot(1);
  eatingTick(state);
  for (const Position old : {Position{40, 48}, Position{56, 64}, Position{72, 80}}) {
    EXPECT_EQ(cell(old), '.');
  }
  // This second rolls no new bonus; a withdrawn bonus keeps its old y.
  EXPECT_EQ(state.bonus1, (Position{absentX, 48}));
  EXPECT_EQ(state.bonus2, (Position{absentX, 64}));
  EXPECT_EQ(state.bonus3, (Position{absentX, 80}));
}

TEST_F(GameTest, TheSnakeStopsGrowingWhereTheBodySlotsEnd) {
  GameState state = quietGame();
  state.length = bodySlots - 3;
  state.heading = Direction::Right;
  for (int meal = 0; meal < 4; ++meal) {
    const std::int32_t scoreBefore = state.score;
    state.food = state.slot(1);
    EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
    EXPECT_GT(state.score, scoreBefore);
    EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  }
  EXPECT_EQ(state.length, bodySlots - 1);
  // A write past the last slot would stop the checked builds here (library assertions, ASan).
  EXPECT_EQ(theScreen().caption().substr(theScreen().caption().find('=')), "= 9998");
}

TEST_F(GameTest, AtTheLongestSnakeTheMealStillPlacesTheFoodOffTheTail) {
  // Once the snake no longer grows, its tail lies in the last slot the meal compares. This
  // second's meal places the food on the tail's cell first.
  restartAt(4357);
  GameState state = quietGame();
  state.length = bodySlots - 1;
  const Position tail{296, 304};
  state.setSlot(bodySlots, tail);
  drawImage(tail.x, tail.y, sprites.head, DrawMode::Copy);
  eatingTick(state);
  ASSERT_EQ(state.length, bodySlots - 1);
  EXPECT_NE(state.food, tail);
  EXPECT_EQ(cell(tail), '.');
}

// ---- Bonuses ----

TEST_F(GameTest, BonusThreeSlowsTheGameDownByFiveMilliseconds) {
  GameState state = quietGame();
  state.bonus3 = startPosition;
  const std::int64_t before = platform.nowMs();
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(state.tickDelay, 125);
  EXPECT_EQ(platform.nowMs() - before, 125);
  EXPECT_EQ(state.bonus3, (Position{absentX, absentY}));
  EXPECT_EQ(state.score, 0);
}

TEST_F(GameTest, BonusesOneAndTwoPayWithinTheirBounds) {
  for (const std::uint32_t seed : {1u, 77u, 4242u, 99999u}) {
    GameState state = quietGame();
    state.length = 10;
    state.score = 1000;
    state.bonus1 = startPosition;
    state.bonus2 = startPosition;  // two bonuses on one cell are both collected
    reseed(seed);
    EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
    EXPECT_EQ(state.tickDelay, 118);
    EXPECT_GE(state.score, 1000 + 100 * 10) << seed;
    EXPECT_LE(state.score, 1000 + 300 * 10 + 5 * 10) << seed;
    EXPECT_EQ(state.bonus1, (Position{absentX, absentY}));
    EXPECT_EQ(state.bonus2, (Position{absentX, absentY}));
    EXPECT_EQ(theScreen().caption(), decimalText(state.score) + " Punkte    Laenge = 10");
  }
}

TEST_F(GameTest, BonusPointsAreTheWholeSumRoundedWithHalvesToTheEvenInteger) {
  struct Case {
    const char* what;
    std::uint32_t seed;  // fixes the numbers the pick-ups draw
    std::int32_t length;
    std::int32_t scoreBefore;
    bool one, two;  // which bonuses lie under the head
    std::int32_t score;
  };
  // The seeds were chosen beforehand: the first two give sums exactly halfway between two
  // integers (46612.5 and 707.5 points over the score before).
  const Case cases[] = {
      {"half, bonus 1", 280681, 256, 0, true, false, 46612},
      {"half over an odd score, bonus 1", 280681, 256, 1, true, false, 46614},
      {"half, bonus 2", 6048489, 256, 0, false, true, 708},
      {"half over an odd score, bonus 2", 6048489, 256, 3, false, true, 710},
      {"length 1, bonus 1", 99, 1, 0, true, false, 234},
      {"length 3 over an odd score, bonus 1", 99, 3, 1001, true, false, 1704},
      {"length 7, bonus 1", 4242, 7, 5, true, false, 1160},
      {"length 7, bonus 2", 4242, 7, 5, false, true, 16},
      // Two bonuses on one cell are collected 1 then 2, each with its own number.
      {"bonuses 1 and 2 on one cell", 1, 5, 1000, true, true, 1942},
      {"bonuses 1 and 2 on one cell again", 77, 5, 1000, true, true, 2420},
  };
  for (const Case& c : cases) {
    GameState state = quietGame();
    state.length = c.length;
    state.score = c.scoreBefore;
    if (c.one) {
      state.bonus1 = startPosition;
    }
    if (c.two) {
      state.bonus2 = startPosition;
    }
    reseed(c.seed);
    EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
    EXPECT_EQ(state.score, c.score) << c.what;
    EXPECT_EQ(theScreen().caption(),
              decimalText(c.score) + " Punkte    Laenge = " + decimalText(c.length))
        << c.what;
  }
}

TEST_F(GameTest, BonusOneCanDriveTheDelayBelowZeroAndTicksThenTakeNoPause) {
  GameState state = quietGame();
  state.tickDelay = 1;
  state.bonus1 = startPosition;
  const std::int64_t before = platform.nowMs();
  EXPECT_EQ(tickWith(state, Key::Up), std::nullopt);
  EXPECT_EQ(state.tickDelay, -1);
  EXPECT_EQ(platform.nowMs(), before);
  EXPECT_EQ(state.slot(1), (Position{200, 192}));
}

TEST_F(GameTest, TheBatchDrawsTheBonusesInOrderThenTheFoodThenTheHead) {
  GameState state = quietGame();
  const Position next{208, 200};
  state.bonus1 = {16, 16};
  state.bonus2 = {16, 16};
  state.bonus3 = next;
  state.food = next;
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(cell({16, 16}), '2');
  EXPECT_EQ(cell(next), 'F');  // a bonus under the food is hidden
  EXPECT_EQ(cell(startPosition), 'H');
  // The head that moves onto the food and the bonus covers both.
  EXPECT_EQ(tickWith(state, Key::Right), std::nullopt);
  EXPECT_EQ(cell(next), 'H');
}

// The twin's window passes the moment the desktop's could: at each change notice. So the tail a
// tick erases shows at once, while the batch it draws under the lock waits for the next tick's
// unlock, and shows then without waiting for the idle bound.
TEST_F(GameTest, ATicksBatchShowsAtTheNextUnlockAndNotBefore) {
  GameState state = quietGame();
  const Position tail{192, 200};
  placeSnake(state, {{208, 200}, {200, 200}, tail}, Direction::Right);
  ASSERT_TRUE(shownAsDrawn(platform, tail) && cell(tail) == 'H') << "a drawing did not wake";
  const Position next{216, 200};
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(cell(next), 'H');
  EXPECT_TRUE(shownAsDrawn(platform, tail)) << "the erased tail waits for a pass";
  EXPECT_FALSE(shownAsDrawn(platform, next)) << "the head showed while the game held the lock";
  unlockScreen();
  EXPECT_TRUE(shownAsDrawn(platform, next)) << "the unlock did not wake the window";
}

TEST_F(GameTest, ItemsAreTakenOnTheHeadsCellAndFromNoOtherCell) {
  // The neighbours on every side, a diagonal one, and cells up to seven away.
  const Position offsets[] = {{8, 0},   {-8, 0}, {0, 8},    {0, -8},   {8, -8},
                              {-56, 0}, {0, 56}, {24, -32}, {-32, 24}, {0, 0}};
  const std::pair<const char*, Position GameState::*> items[] = {{"food", &GameState::food},
                                                                 {"bonus 1", &GameState::bonus1},
                                                                 {"bonus 2", &GameState::bonus2},
                                                                 {"bonus 3", &GameState::bonus3}};
  for (const auto& [name, item] : items) {
    for (const Position offset : offsets) {
      GameState state = quietGame();
      state.*item = {startCell + offset.x, startCell + offset.y};
      const Position placed = state.*item;
      EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
      const bool taken = item == &GameState::food ? state.length == 2 : state.*item != placed;
      EXPECT_EQ(taken, (offset == Position{0, 0}))
          << name << " at (" << offset.x << ", " << offset.y << ") from the head";
    }
  }
}

// ---- Movement ----

TEST_F(GameTest, TheSnakeStandsStillUntilTheFirstArrowThenMovesACellPerTick) {
  GameState state = quietGame();
  fillBox(0, 0, 7, 7, 0x777777);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tickWith(state, i == 0 ? Key::Other : Key::None), std::nullopt);
    EXPECT_EQ(state.slot(1), startPosition);
    EXPECT_EQ(cell(startPosition), 'H');
  }
  // The first tick erased slot 2, which still held (0, 0).
  EXPECT_EQ(cell({0, 0}), '.');
  EXPECT_EQ(platform.nowMs(), 5 * 120);

  EXPECT_EQ(tickWith(state, Key::Right), std::nullopt);
  EXPECT_EQ(state.slot(1), (Position{208, 200}));
  EXPECT_EQ(cell({208, 200}), 'H');
  EXPECT_EQ(cell(startPosition), '.');  // a snake of length 1 leaves nothing behind
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(state.slot(1), (Position{216, 200}));
}

TEST_F(GameTest, OnlyTheFirstKeyOfATickActsAndReversalsAreRefused) {
  struct Case {
    Direction heading;
    std::vector<Key> keys;
    Direction after;
  };
  const Case cases[] = {
      {Direction::Right, {Key::Left}, Direction::Right},
      {Direction::Left, {Key::Right}, Direction::Left},
      {Direction::Up, {Key::Down}, Direction::Up},
      {Direction::Down, {Key::Up}, Direction::Down},
      {Direction::Right, {Key::Up}, Direction::Up},
      {Direction::Up, {Key::Up}, Direction::Up},
      {Direction::Right, {Key::Other, Key::Up}, Direction::Right},
      {Direction::Right, {Key::Up, Key::Left}, Direction::Up},
      {Direction::Right, {Key::Down, Key::Escape}, Direction::Down},
      {Direction::Right, {Key::Up, Key::Left, Key::Down, Key::Right}, Direction::Up},
      {Direction::Right, {Key::F1, Key::Up}, Direction::Right},  // F1 means nothing in a game
      {Direction::None, {Key::Left}, Direction::Left},
  };
  for (const Case& c : cases) {
    GameState state = quietGame();
    state.heading = c.heading;
    for (const Key key : c.keys) {
      queueKey(key);
    }
    EXPECT_EQ(gameTick(state), std::nullopt);
    EXPECT_EQ(state.heading, c.after);
    EXPECT_EQ(queuedKeyCount(), 0);
  }
}

TEST_F(GameTest, LeftThenUpInTwoTicksTurnsTheSnakeNormally) {
  GameState state = quietGame();
  state.heading = Direction::Down;
  EXPECT_EQ(tickWith(state, Key::Left), std::nullopt);
  EXPECT_EQ(tickWith(state, Key::Up), std::nullopt);
  EXPECT_EQ(state.slot(1), (Position{192, 192}));
}

TEST_F(GameTest, TheWallsLieTwentyFiveCellsUpAndLeftAndTwentyFourDownAndRight) {
  struct Case {
    Key key;
    int safeMoves;
  };
  for (const Case c :
       {Case{Key::Up, 25}, Case{Key::Left, 25}, Case{Key::Down, 24}, Case{Key::Right, 24}}) {
    GameState state = quietGame();
    int moves = 0;
    std::optional<GameEnd> end = tickWith(state, c.key);
    // A wall that never comes ends the run soon after the board's width, not a virtual hour on.
    while (!end && moves <= 50) {
      ++moves;
      end = tickWith(state, Key::None);
    }
    EXPECT_EQ(end, GameEnd::WallHit);
    EXPECT_EQ(moves, c.safeMoves);
  }
}

TEST_F(GameTest, TheSnakeMayRunThroughTheTopLeftCell) {
  // Slots past the tail hold (0, 0) and are no part of the body.
  GameState state = quietGame();
  placeSnake(state, {{16, 0}, {24, 0}, {32, 0}}, Direction::Left);
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(state.slot(1), (Position{0, 0}));
  EXPECT_EQ(cell({0, 0}), 'H');
  EXPECT_EQ(tickWith(state, Key::Down), std::nullopt);
  EXPECT_EQ(state.slot(1), (Position{0, 8}));
}

// ---- Pause and the ends of a game ----

TEST_F(GameTest, TheWholeSnakeShowsDuringTheEnterPause) {
  struct Case {
    const char* what;
    std::vector<Position> cells;
    Direction heading;
  };
  const Case cases[] = {
      {"standing, length 1", {startPosition}, Direction::None},
      {"moving, length 3", {{216, 200}, {208, 200}, startPosition}, Direction::Right},
  };
  for (const Case& c : cases) {
    GameState state = quietGame();
    placeSnake(state, c.cells, c.heading);
    platform.stopAt(platform.nowMs() + 1000);  // in the middle of the pause
    EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
    std::vector<Position> shown;
    for (std::int32_t i = 2; i <= state.length + 1; ++i) {
      shown.push_back(state.slot(i));
    }
    EXPECT_THROW(tickWith(state, Key::Enter), StopRun);
    for (const Position p : shown) {
      EXPECT_EQ(cell(p), 'H') << c.what << " at (" << p.x << ", " << p.y << ")";
      EXPECT_TRUE(shownAsDrawn(platform, p)) << c.what << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST_F(GameTest, EnterPausesAndTheResumingKeyActsInTheNextTick) {
  GameState state = quietGame();
  state.heading = Direction::Right;
  const std::int64_t before = platform.nowMs();
  platform.script({{before + 1000, Key::Up}});
  EXPECT_EQ(tickWith(state, Key::Enter), std::nullopt);
  EXPECT_EQ(state.slot(1), startPosition);  // the pausing tick moves nothing
  // The wait tests for a key every 50 ms from the end of the tick's 120 ms pause.
  EXPECT_EQ(platform.nowMs(), before + 1020);
  EXPECT_EQ(tickWith(state, Key::None), std::nullopt);
  EXPECT_EQ(state.slot(1), (Position{200, 192}));
}

TEST_F(GameTest, ASnakeOfFourCirclesASquareForEverAndOneOfFiveRunsIntoItself) {
  // The square's cells clockwise, with the keys that lead into each.
  const Position square[] = {{200, 200}, {208, 200}, {208, 208}, {200, 208}};
  const Key into[] = {Key::Up, Key::Right, Key::Down, Key::Left};

  GameState four = quietGame();
  placeSnake(four, {square[0], square[3], square[2], square[1]}, Direction::Up);
  for (int tick = 1; tick <= 400; ++tick) {
    ASSERT_EQ(tickWith(four, into[tick % 4]), std::nullopt) << "tick " << tick;
  }
  EXPECT_EQ(four.slot(1), square[0]);

  GameState five = quietGame();
  placeSnake(five, {square[0], square[3], square[2], square[1], {216, 200}}, Direction::Up);
  five.score = 123;
  platform.script({{platform.nowMs() + 500, Key::F1}});
  EXPECT_EQ(tickWith(five, Key::Right), GameEnd::GameOver);
  // The message waited for the key, then the board was cleared; the key is the menu's.
  EXPECT_TRUE(screenIsBlack());
  EXPECT_EQ(readKey(), Key::F1);
}

TEST_F(GameTest, GameOverShowsTheMessageAndThePointsWhileItWaits) {
  GameState state = quietGame();
  // Clear of the message's lines.
  const Position hit{208, 296};
  placeSnake(state, {{200, 296}, {200, 304}, {208, 304}, hit, {216, 296}}, Direction::Up);
  // The cell the head runs into is body, black as a meal leaves a cell whose food moved on.
  fillBox(hit.x, hit.y, hit.x + 7, hit.y + 7, black);
  state.score = 4711;
  platform.stopAt(platform.nowMs() + 2000);
  EXPECT_THROW(tickWith(state, Key::Right), StopRun);
  EXPECT_EQ(textAt(25, 20, 10), "Game Over!");
  EXPECT_EQ(textAt(26, 20, 13), "4711 Punkte! ");
  // Nothing is drawn for the move that ran into the body, and the window shows the message.
  EXPECT_EQ(cell(hit), '.');
  EXPECT_EQ(cell({216, 296}), '.');  // the tail erased before the move
  EXPECT_EQ(cell(farCorner), '.');   // nor is the food
  for (int column = 20; column < 30; ++column) {
    EXPECT_TRUE(shownAsDrawn(platform, {8 * (column - 1), 8 * 24})) << "column " << column;
  }
}

}  // namespace
