#include <cmath>
#include <string>

#include "game.h"

namespace {

Sprite loadSprite(const std::string& name) {
  Sprite sprite = createImage(spriteSize, spriteSize);
  // A sprite that does not load keeps the key colour and shows as a magenta square.
  loadBmp(exeDirectory() + name, sprite);
  return sprite;
}

}  // namespace

std::int32_t randomCell() {
  return static_cast<std::int32_t>(std::floor(48.0 * random01() + 1.0)) * cellSize + cellSize;
}

void showCaption(const GameState& state) {
  setCaption(decimalText(state.score) + " Punkte    Laenge = " + decimalText(state.length));
}

GameState startGame() {
  clearScreen();
  GameState state;
  state.sprites.bonus1 = loadSprite("/Bonus.bmp");
  state.sprites.food = loadSprite("/Futter.bmp");
  state.sprites.head = loadSprite("/Schlange.bmp");
  state.sprites.bonus2 = loadSprite("/Bonus2.bmp");
  state.sprites.bonus3 = loadSprite("/Bonus3.bmp");
  state.sprites.blank = createImage(spriteSize, spriteSize, black);
  state.setSlot(1, {startCell, startCell});
  // No screen lock here: each of the two first drawings shows at the next refresh.
  drawImage(startCell, startCell, state.sprites.head, DrawMode::Xor);
  reseed(secondsNow());
  state.food.x = randomCell();
  state.food.y = randomCell();
  drawImage(state.food.x, state.food.y, state.sprites.food, DrawMode::Xor);
  showCaption(state);
  return state;
}
