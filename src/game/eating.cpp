#include <cmath>

#include "game.h"

namespace {

constexpr std::int32_t minimumDelayMs = 10;

// The snake stops growing where the shift of a move would otherwise write past the last slot;
// everything else about eating goes on as usual.
constexpr std::int32_t maximumLength = bodySlots - 1;

Position randomPosition() {
  Position p;
  p.x = randomCell();
  p.y = randomCell();
  return p;
}

// A roll of 1000 * random01 rounded down that beats the bound places the bonus.
void rollBonus(Position& bonus, int bound) {
  if (static_cast<int>(std::floor(1000.0 * random01())) > bound) {
    bonus = randomPosition();
  }
}

void withdrawBonuses(GameState& state) {
  for (Position* bonus : {&state.bonus1, &state.bonus2, &state.bonus3}) {
    if (isOnBoard(*bonus)) {
      drawImage(bonus->x, bonus->y, state.sprites.blank, DrawMode::Copy);
    }
  }
  // Only x marks a bonus as absent; the old y stays.
  state.bonus1.x = absentX;
  state.bonus2.x = absentX;
  state.bonus3.x = absentX;
}

// Each item is compared only with the slots after the one where it was placed anew, so a food
// can come to rest on the body: it is drawn over that cell and can be eaten once the tail has
// passed. Items are never compared with each other.
void placeItemsOffBody(GameState& state) {
  const std::int32_t n = state.length + 1;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Position cell = state.slot(i);
    if (cell == state.food) {
      fillBox(state.food.x, state.food.y, state.food.x + cellSize - 1, state.food.y + cellSize - 1,
              black);
      state.food = randomPosition();
    }
    for (Position* bonus : {&state.bonus1, &state.bonus2, &state.bonus3}) {
      if (cell == *bonus) {
        *bonus = randomPosition();
      }
    }
  }
}

}  // namespace

void eatingTick(GameState& state) {
  if (state.length < maximumLength) {
    ++state.length;
  }
  state.score = static_cast<std::int32_t>(
      std::nearbyint(state.score + static_cast<double>(state.length) * 10.0 / 1.5));
  if (state.tickDelay > minimumDelayMs) {
    --state.tickDelay;
  }
  withdrawBonuses(state);
  reseed(secondsNow());
  rollBonus(state.bonus1, 980);
  rollBonus(state.bonus2, 900);
  rollBonus(state.bonus3, 950);
  showCaption(state);
  state.food = randomPosition();
  placeItemsOffBody(state);
}
