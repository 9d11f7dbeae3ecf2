#include <cmath>

#include "game.h"

namespace {

// The last pixel a cell may start on before the right and bottom walls.
constexpr std::int32_t lastPixel = screenWidth - 1;
static_assert(screenWidth == screenHeight, "one last pixel serves both walls");

// The head stands on the item's cell. Positions are multiples of 8, so d < 60 means d == 0; an
// absent bonus at x = -8 never passes.
bool isOnCell(const GameState& state, const Position& item) {
  const std::int32_t dx = state.bodyX[1] - item.x;
  const std::int32_t dy = state.bodyY[1] - item.y;
  return dx * dx + dy * dy < 60;
}

// Sums are rounded to the nearest integer with halves to even, the default rounding mode.
std::int32_t addPoints(std::int32_t score, double points) {
  return static_cast<std::int32_t>(std::nearbyint(score + points));
}

void collectBonuses(GameState& state) {
  if (isOnCell(state, state.bonus1)) {
    state.tickDelay -= 2;  // no floor: enough of these make the ticks follow without a pause
    state.score = addPoints(state.score, (random01() * state.length + state.length / 2.0) * 200);
    state.bonus1 = {absentX, absentY};
    showCaption(state);
  }
  if (isOnCell(state, state.bonus2)) {
    state.score = addPoints(state.score, random01() * state.length * 5);
    state.bonus2 = {absentX, absentY};
    showCaption(state);
  }
  if (isOnCell(state, state.bonus3)) {
    state.tickDelay += 5;
    state.bonus3 = {absentX, absentY};
    showCaption(state);
  }
}

// The first queued key acts; every key queued after it is dropped, so one key acts per tick.
// A close request is never dropped: found among the keys after the first, it ends the program at
// once, as it would have as the first key; what the first key did could not have been seen.
Key readTickKey() {
  const Key key = readKey();
  for (Key dropped = readKey(); dropped != Key::None; dropped = readKey()) {
    if (dropped == Key::Close) {
      endProgram(0);
    }
  }
  return key;
}

void turn(GameState& state, Direction to, Direction reverse) {
  if (state.heading != reverse) {
    state.heading = to;
  }
}

void eraseTail(const GameState& state) {
  const Position tail = state.slot(state.length + 1);
  fillBox(tail.x, tail.y, tail.x + cellSize - 1, tail.y + cellSize - 1, black);
}

// Moves slot 1 one cell on and tells whether it went through a wall.
bool moveHeadHitsWall(GameState& state) {
  std::int32_t& x = state.bodyX[1];
  std::int32_t& y = state.bodyY[1];
  switch (state.heading) {
    case Direction::Up:
      y -= cellSize;
      return y < 0;
    case Direction::Down:
      y += cellSize;
      return y > lastPixel;
    case Direction::Right:
      x += cellSize;
      return x > lastPixel;
    case Direction::Left:
      x -= cellSize;
      return x < 0;
    case Direction::None:
      break;
  }
  return false;
}

void shiftBody(GameState& state) {
  for (std::int32_t k = state.length; k >= 1; --k) {
    state.setSlot(k + 1, state.slot(k));
  }
}

// Slot 2 is the head's own copy; the cell the tail just left is no longer among the slots, so
// the head may follow the tail.
bool headMeetsBody(const GameState& state) {
  for (std::int32_t j = 2; j <= state.length; ++j) {
    if (state.slot(j + 1) == state.slot(1)) {
      return true;
    }
  }
  return false;
}

void showGameOver(const GameState& state) {
  printAt(25, 20, "Game Over!");
  printAt(26, 20, decimalText(state.score) + " Punkte!");
  // The key that ends the wait stays queued and is the menu's first key.
  waitForKeyPress();
  clearScreen();
}

void drawBatch(const GameState& state) {
  const SpriteSet& sprites = state.sprites;
  if (isOnBoard(state.bonus1)) {
    drawImage(state.bonus1.x, state.bonus1.y, sprites.bonus1, DrawMode::Copy);
  }
  if (isOnBoard(state.bonus2)) {
    drawImage(state.bonus2.x, state.bonus2.y, sprites.bonus2, DrawMode::Copy);
  }
  if (isOnBoard(state.bonus3)) {
    drawImage(state.bonus3.x, state.bonus3.y, sprites.bonus3, DrawMode::Copy);
  }
  drawImage(state.food.x, state.food.y, sprites.food, DrawMode::Copy);
  drawImage(state.bodyX[1], state.bodyY[1], sprites.head, DrawMode::Copy);
}

}  // namespace

std::optional<GameEnd> gameTick(GameState& state) {
  unlockScreen();
  if (isOnCell(state, state.food)) {
    eatingTick(state);
    return std::nullopt;
  }
  collectBonuses(state);
  sleepMs(state.tickDelay);
  switch (readTickKey()) {
    case Key::Close:
      endProgram(0);
    case Key::Up:
      turn(state, Direction::Up, Direction::Down);
      break;
    case Key::Down:
      turn(state, Direction::Down, Direction::Up);
      break;
    case Key::Right:
      turn(state, Direction::Right, Direction::Left);
      break;
    case Key::Left:
      turn(state, Direction::Left, Direction::Right);
      break;
    case Key::Escape:
      return GameEnd::Escaped;
    case Key::Enter:
      // The key that ends the pause stays queued and acts in the next tick.
      waitForKeyPress();
      return std::nullopt;
    default:
      break;
  }
  eraseTail(state);
  if (moveHeadHitsWall(state)) {
    return GameEnd::WallHit;
  }
  shiftBody(state);
  if (headMeetsBody(state)) {
    showGameOver(state);
    return GameEnd::GameOver;
  }
  lockScreen();
  drawBatch(state);
  return std::nullopt;
}

GameEnd playGame() {
  GameState state = startGame();
  for (;;) {
    if (const std::optional<GameEnd> end = gameTick(state)) {
      return *end;
    }
  }
}
