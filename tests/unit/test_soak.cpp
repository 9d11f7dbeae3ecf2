// Many games played by a bot under the virtual clock, the state's invariants checked after every
// tick. The suite plays sixty, about two seconds in a sanitizer build; SNAKE_SOAK_GAMES asks for
// more (tools/soak.sh plays 10,000).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "key_queue.h"
#include "screen_model.h"
#include "testing.h"

namespace {

constexpr int defaultGames = 60;
constexpr std::int32_t lastCell = 392;
constexpr int boardCells = 50;
// Long enough for a steering bot to eat often and meet bonuses, short enough that one game never
// dominates the run.
constexpr int longestGameTicks = 4000;
// A full look above the snake costs ten thousand reads; every tick would make the soak crawl.
constexpr int fullScanInterval = 64;

int soakGames() {
  if (const char* asked = std::getenv("SNAKE_SOAK_GAMES")) {
    const int games = std::atoi(asked);
    if (games > 0) {
      return games;
    }
  }
  return defaultGames;
}

bool onGrid(std::int32_t v) {
  return v % cellSize == 0;
}

bool itemCell(std::int32_t v) {
  return v >= 16 && v <= lastCell && onGrid(v);
}

// The first broken rule in the state, or nothing.
std::optional<std::string> brokenRule(const GameState& s, std::int32_t scoreBefore, bool fullScan) {
  std::ostringstream why;
  if (s.length < 1 || s.length + 1 > bodySlots) {
    why << "length " << s.length;
    return why.str();
  }
  for (std::int32_t i = 1; i <= s.length + 1; ++i) {
    const Position p = s.slot(i);
    if (!onGrid(p.x) || !onGrid(p.y)) {
      why << "slot " << i << " at (" << p.x << ", " << p.y << ")";
      return why.str();
    }
  }
  const std::int32_t lastChecked = fullScan ? bodySlots : std::min(s.length + 3, bodySlots);
  for (std::int32_t i = s.length + 2; i <= lastChecked; ++i) {
    if (s.slot(i) != Position{0, 0}) {
      why << "slot " << i << " above length " << s.length << " holds (" << s.slot(i).x << ", "
          << s.slot(i).y << ")";
      return why.str();
    }
  }
  if (!itemCell(s.food.x) || !itemCell(s.food.y)) {
    why << "food at (" << s.food.x << ", " << s.food.y << ")";
    return why.str();
  }
  for (const Position& bonus : {s.bonus1, s.bonus2, s.bonus3}) {
    const bool absent = bonus.x == absentX && (bonus.y == absentX || itemCell(bonus.y));
    if (!absent && !(itemCell(bonus.x) && itemCell(bonus.y))) {
      why << "bonus at (" << bonus.x << ", " << bonus.y << ")";
      return why.str();
    }
  }
  if (s.score < scoreBefore) {
    why << "score fell from " << scoreBefore << " to " << s.score;
    return why.str();
  }
  const std::string caption = decimalText(s.score) + " Punkte    Laenge = " + decimalText(s.length);
  if (theScreen().caption() != caption) {
    why << "caption " << theScreen().caption() << ", expected " << caption;
    return why.str();
  }
  if (queuedKeyCount() > keyQueueCapacity) {
    return "the key queue overflowed";
  }
  return std::nullopt;
}

// After a tick that moved the head, the batch drew the items and then the head over them.
std::optional<std::string> brokenPicture(const GameState& s) {
  const Position head = s.slot(1);
  if (head.x < 0 || head.x > lastCell || head.y < 0 || head.y > lastCell) {
    return "a running game's head is off the board";
  }
  if (screenCell(head.x, head.y) != s.sprites.head) {
    return "the head's cell does not show the head";
  }
  if (s.food != head && screenCell(s.food.x, s.food.y) != s.sprites.food) {
    return "the food's cell does not show the food";
  }
  // Each bonus shows unless something drawn after it in the batch lies on its cell.
  const std::array<std::pair<Position, const Sprite*>, 3> bonuses{{{s.bonus1, &s.sprites.bonus1},
                                                                   {s.bonus2, &s.sprites.bonus2},
                                                                   {s.bonus3, &s.sprites.bonus3}}};
  for (std::size_t k = 0; k < bonuses.size(); ++k) {
    const auto [at, sprite] = bonuses[k];
    bool covered = at == head || at == s.food;
    for (std::size_t later = k + 1; later < bonuses.size(); ++later) {
      covered = covered || at == bonuses[later].first;
    }
    if (at.x > 0 && !covered && screenCell(at.x, at.y) != *sprite) {
      return "bonus " + std::to_string(k + 1) + "'s cell does not show it";
    }
  }
  return std::nullopt;
}

// The way a game ended, or that it went on, against where the head went: a wall ends it once the
// head is off the board, the body once the head is on a body cell other than its own copy.
std::optional<std::string> brokenEnd(const GameState& s, std::optional<GameEnd> end) {
  const Position head = s.slot(1);
  const bool offBoard = head.x < 0 || head.x > lastCell || head.y < 0 || head.y > lastCell;
  bool onBody = false;
  for (std::int32_t i = 3; i <= s.length + 1; ++i) {
    onBody = onBody || s.slot(i) == head;
  }
  if ((end == GameEnd::WallHit) != offBoard) {
    return offBoard ? "the head left the board and the game went on" : "a wall hit on the board";
  }
  if ((end == GameEnd::GameOver) != (onBody && !offBoard)) {
    return onBody ? "the head met the body and the game went on" : "Game Over off the body";
  }
  return std::nullopt;
}

Direction reverseOf(Direction d) {
  switch (d) {
    case Direction::Up:
      return Direction::Down;
    case Direction::Down:
      return Direction::Up;
    case Direction::Left:
      return Direction::Right;
    case Direction::Right:
      return Direction::Left;
    case Direction::None:
      break;
  }
  return Direction::None;
}

Position step(Position p, Direction d) {
  switch (d) {
    case Direction::Up:
      return {p.x, p.y - cellSize};
    case Direction::Down:
      return {p.x, p.y + cellSize};
    case Direction::Left:
      return {p.x - cellSize, p.y};
    case Direction::Right:
      return {p.x + cellSize, p.y};
    case Direction::None:
      break;
  }
  return p;
}

Key keyFor(Direction d) {
  switch (d) {
    case Direction::Up:
      return Key::Up;
    case Direction::Down:
      return Key::Down;
    case Direction::Left:
      return Key::Left;
    case Direction::Right:
      return Key::Right;
    case Direction::None:
      break;
  }
  return Key::None;
}

// Plays for points: heads for the food, or now and then for a bonus, on a move that neither
// leaves the board nor runs into the body, and otherwise presses something at random.
class Bot {
 public:
  explicit Bot(std::uint32_t seed) : random_(seed) {}

  // A new temper per game: careful games grow long, careless ones end soon and in every way.
  void newGame() { carelessness_ = chance(0.3) ? 0.5 : 0.01; }

  std::vector<Key> keysFor(const GameState& s) {
    if (chance(0.0003)) {
      return {Key::Escape};
    }
    std::vector<Key> keys;
    if (chance(carelessness_)) {
      keys.push_back(randomKey());
    } else {
      keys.push_back(keyFor(steer(s)));
    }
    // Extra keys in the same tick are dropped by the game, however many come.
    if (chance(0.05)) {
      const int extra = chance(0.2) ? 20 : 2;
      for (int i = 0; i < extra; ++i) {
        keys.push_back(randomKey());
      }
    }
    return keys;
  }

 private:
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  Key randomKey() {
    static constexpr std::array keys{Key::Up,    Key::Down,  Key::Left, Key::Right,
                                     Key::Up,    Key::Down,  Key::Left, Key::Right,
                                     Key::Enter, Key::Other, Key::F1,   Key::None};
    return keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random_)];
  }

  Direction steer(const GameState& s) {
    // Cells the head would run into: everything shown but the tail, which moves on.
    std::array<std::array<bool, boardCells>, boardCells> body{};
    for (std::int32_t i = 2; i <= s.length; ++i) {
      const Position p = s.slot(i);
      if (p.x >= 0 && p.x <= lastCell && p.y >= 0 && p.y <= lastCell) {
        body[static_cast<std::size_t>(p.y / cellSize)][static_cast<std::size_t>(p.x / cellSize)] =
            true;
      }
    }
    Position target = s.food;
    for (const Position& bonus : {s.bonus1, s.bonus2, s.bonus3}) {
      if (bonus.x > 0 && chance(0.5)) {
        target = bonus;
      }
    }
    const Position head = s.slot(1);
    Direction best = Direction::None;
    int bestDistance = 1 << 30;
    for (const Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
      if (s.heading != Direction::None && d == reverseOf(s.heading)) {
        continue;
      }
      const Position next = step(head, d);
      if (next.x < 0 || next.x > lastCell || next.y < 0 || next.y > lastCell ||
          body[static_cast<std::size_t>(next.y / cellSize)]
              [static_cast<std::size_t>(next.x / cellSize)]) {
        continue;
      }
      const int distance = std::abs(next.x - target.x) + std::abs(next.y - target.y);
      if (distance < bestDistance) {
        best = d;
        bestDistance = distance;
      }
    }
    return best == Direction::None ? s.heading : best;
  }

  std::mt19937 random_;
  double carelessness_ = 0;
};

// What a tick may be judged by afterwards.
struct BeforeTick {
  explicit BeforeTick(const GameState& s)
      : head(s.slot(1)),
        food(s.food),
        bonuses{s.bonus1, s.bonus2, s.bonus3},
        score(s.score),
        length(s.length),
        tickDelay(s.tickDelay) {}

  Position head;
  Position food;
  std::array<Position, 3> bonuses;
  std::int32_t score;
  std::int32_t length;
  std::int32_t tickDelay;
};

// The first rule of eating and pick-ups the tick broke, or nothing. A meal happens exactly when
// the head stood on the food; a bonus goes exactly when the head stood on it, outside a meal;
// points and delay move only with them, within what each is worth.
std::optional<std::string> brokenTickRule(const BeforeTick& before, const GameState& s) {
  std::ostringstream why;
  const bool onFood = before.head == before.food;
  if (s.length != before.length + (onFood ? 1 : 0)) {
    why << "length " << before.length << " became " << s.length << " with the head "
        << (onFood ? "on" : "off") << " the food";
    return why.str();
  }
  const std::int32_t gained = s.score - before.score;
  if (onFood) {
    // Each meal is worth 20/3 of the new length, rounded: off by at most a third.
    if (std::abs(3 * gained - 20 * s.length) > 1) {
      why << "a meal at length " << s.length << " paid " << gained;
      return why.str();
    }
    const std::int32_t delay = before.tickDelay > 10 ? before.tickDelay - 1 : before.tickDelay;
    if (s.tickDelay != delay || s.slot(1) != before.head) {
      why << "a meal took the delay from " << before.tickDelay << " to " << s.tickDelay
          << " or moved the head";
      return why.str();
    }
    return std::nullopt;
  }
  const std::array after{s.bonus1, s.bonus2, s.bonus3};
  std::array<bool, 3> collected{};
  for (std::size_t k = 0; k < 3; ++k) {
    collected[k] = before.bonuses[k].x > 0 && before.bonuses[k] == before.head;
    const Position expected = collected[k] ? Position{absentX, absentY} : before.bonuses[k];
    if (after[k] != expected) {
      why << "bonus " << k + 1 << " went from (" << before.bonuses[k].x << ", "
          << before.bonuses[k].y << ") to (" << after[k].x << ", " << after[k].y
          << ") with the head at (" << before.head.x << ", " << before.head.y << ")";
      return why.str();
    }
  }
  const std::int32_t least = collected[0] ? 100 * s.length : 0;
  const std::int32_t most = (collected[0] ? 300 * s.length : 0) + (collected[1] ? 5 * s.length : 0);
  const std::int32_t delay = before.tickDelay - (collected[0] ? 2 : 0) + (collected[2] ? 5 : 0);
  if (gained < least || gained > most || s.tickDelay != delay) {
    why << "pick-ups of bonuses " << collected[0] << collected[1] << collected[2] << " paid "
        << gained << " and took the delay from " << before.tickDelay << " to " << s.tickDelay;
    return why.str();
  }
  if (s.food != before.food) {
    return "the food moved without a meal";
  }
  if (s.slot(1) != before.head && s.slot(1) != step(before.head, s.heading)) {
    return "the head moved other than one cell on its heading";
  }
  return std::nullopt;
}

struct SoakFigures {
  int ticks = 0;
  int meals = 0;
  int bonuses = 0;
  std::int32_t longest = 1;
  std::array<int, 3> ends{};  // wall, Esc, Game Over
  int cutOff = 0;
};

class SoakTest : public HeadlessTest {};

TEST_F(SoakTest, RandomGamesKeepTheStateWhole) {
  const int games = soakGames();
  std::mt19937 seconds(20240611);
  Bot bot(4711);
  SoakFigures figures;
  for (int game = 0; game < games; ++game) {
    // Each game starts at another second, so its food and bonuses fall elsewhere.
    const double startSecond = std::uniform_int_distribution<int>(1000, 1'000'000)(seconds);
    restartAt(startSecond);
    openScreen(screenWidth, screenHeight, 32, 1, false);
    bot.newGame();
    GameState state = startGame();
    std::optional<std::string> broken = brokenRule(state, 0, true);
    ASSERT_FALSE(broken) << "game " << game << " at its start: " << *broken;
    std::optional<GameEnd> end;
    int tick = 0;
    for (; tick < longestGameTicks && !end; ++tick) {
      const BeforeTick before(state);
      const int bonusesBefore = (state.bonus1.x > 0) + (state.bonus2.x > 0) + (state.bonus3.x > 0);
      // A pause or the "Game Over!" message waits for a key that comes after the tick has read
      // its own; this one arrives only then and is dropped by a tick that does not wait.
      platform.script({{platform.nowMs() + std::max(state.tickDelay, 0) + 50, Key::Other}});
      for (const Key key : bot.keysFor(state)) {
        if (key != Key::None) {
          queueKey(key);
        }
      }
      end = gameTick(state);
      broken = brokenRule(state, before.score, tick % fullScanInterval == 0 || end.has_value());
      if (!broken) {
        broken = brokenTickRule(before, state);
      }
      if (!broken) {
        broken = brokenEnd(state, end);
      }
      if (!broken && !end && state.slot(1) != before.head) {
        broken = brokenPicture(state);
      }
      ASSERT_FALSE(broken) << "game " << game << " (start second " << startSecond << "), tick "
                           << tick << ": " << *broken;
      figures.meals += state.length > before.length;
      const int bonusesAfter = (state.bonus1.x > 0) + (state.bonus2.x > 0) + (state.bonus3.x > 0);
      figures.bonuses += state.length == before.length && bonusesAfter < bonusesBefore;
    }
    figures.ticks += tick;
    figures.longest = std::max(figures.longest, state.length);
    if (end) {
      ++figures.ends[static_cast<std::size_t>(*end)];
    } else {
      ++figures.cutOff;
    }
  }
  // Figures for the record, and proof that the bot reached the parts of a game worth soaking.
  std::printf(
      "%d games, %d ticks, %d meals, %d bonuses collected, longest snake %d; ends: %d "
      "wall, %d Esc, %d Game Over, %d cut off\n",
      games, figures.ticks, figures.meals, figures.bonuses, figures.longest, figures.ends[0],
      figures.ends[1], figures.ends[2], figures.cutOff);
  EXPECT_GT(figures.meals, games);
  EXPECT_GT(figures.bonuses, 0);
  for (const int count : figures.ends) {
    EXPECT_GT(count, 0);
  }
}

}  // namespace
