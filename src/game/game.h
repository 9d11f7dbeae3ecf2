#pragma once
// The game: the menu, and one game from set-up to its end, over one GameState record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "services.h"

// The board's cells are the sprites' size.
constexpr std::int32_t cellSize = spriteSize;
constexpr std::int32_t bodySlots = 9999;
// Where a bonus that is not on the board lies: only its x tells; its y is kept as it was.
constexpr std::int32_t absentX = -8;
constexpr std::int32_t absentY = -8;
constexpr std::int32_t startCell = 200;
constexpr std::int32_t startDelayMs = 120;

struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Position&) const = default;
};

// A bonus is on the board exactly when its x is greater than 0.
inline bool isOnBoard(const Position& bonus) {
  return bonus.x > 0;
}

enum class Direction { None, Up, Down, Left, Right };
enum class GameEnd { WallHit, Escaped, GameOver };

struct SpriteSet {
  Sprite head;
  Sprite food;
  Sprite bonus1;
  Sprite bonus2;
  Sprite bonus3;
  Sprite blank;
};

struct GameState {
  // Slots 1 to 9,999; index 0 is never used, so the code reads as the slots are numbered. Slot 1
  // is where a move puts the head; slots 2 to length + 1 are the cells shown, head to tail.
  std::array<std::int32_t, bodySlots + 1> bodyX{};
  std::array<std::int32_t, bodySlots + 1> bodyY{};
  std::int32_t length = 1;
  std::int32_t tickDelay = startDelayMs;
  std::int32_t score = 0;
  Direction heading = Direction::None;
  Position food;
  Position bonus1{absentX, absentY};
  Position bonus2{absentX, absentY};
  Position bonus3{absentX, absentY};
  SpriteSet sprites;

  Position slot(std::int32_t i) const {
    return {bodyX[static_cast<std::size_t>(i)], bodyY[static_cast<std::size_t>(i)]};
  }
  void setSlot(std::int32_t i, Position p) {
    bodyX[static_cast<std::size_t>(i)] = p.x;
    bodyY[static_cast<std::size_t>(i)] = p.y;
  }
};

// Prints the menu and acts on its keys for the rest of the program's life.
[[noreturn]] void runMenu();

// Plays one game from a fresh state to its end. A Close key ends the program from inside.
GameEnd playGame();

// Clears the board, reads the sprites and draws the first picture of a fresh game.
GameState startGame();

// The five sprites read from their files in the directory, in the order a game reads them, and
// the blank one; a file that does not load leaves its sprite magenta.
SpriteSet loadSprites(const std::string& directory);

// One tick of a running game, from making the last drawing visible to drawing the next; returns
// how the game ended, if it did.
std::optional<GameEnd> gameTick(GameState& state);

// The tick in which the head stands on the food: growth, points, speed, bonuses, new food.
void eatingTick(GameState& state);

// One coordinate of a random item cell: one of 16, 24, ..., 392.
std::int32_t randomCell();

// "<score> Punkte    Laenge = <length>" in the window's caption.
void showCaption(const GameState& state);
