#include <cmath>
#include <string>

#include "game.h"

namespace {

Sprite loadSprite(const std::string& path) {
  Sprite sprite = createImage(spriteSize, spriteSize);
  // A sprite that does not load keeps the key colour and shows as a magenta square.
  loadBmp(path, sprite);
  return sprite;
}

}  // namespace

std::int32_t randomCell() {
  return static_cast<std::int32_t>(std::floor(48.0 * random01() + 1.0)) * cellSize + cellSize;
}

void showCaption(const GameState& state) {
  setCaption(decimalText(state.score) + " Punkte    Laenge = " + decimalText(state.length));
}

SpriteSet loadSprites(const std::string& directory) {
  SpriteSet sprites;
  sprites.bonus1 = loadSprite(directory + "/Bonus.bmp");
  sprites.food = loadSprite(directory + "/Futter.bmp");
  sprites.head = loadSprite(directory + "/Schlange.bmp");
  sprites.bonus2 = loadSprite(directory + "/Bonus2.bmp");
  sprites.bonus3 = loadSprite(directory + "/Bonus3.bmp");
  sprites.blank = createImage(spriteSize, spriteSize, black);
  return sprites;
}

GameState startGame() {
  clearScreen();
  GameState state;
  state.sprites = loadSprites(exeDirectory());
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
