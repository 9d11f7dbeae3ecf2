#include "game.h"

namespace {

Key waitForMenuKey() {
  for (;;) {
    sleepMs(1);
    const Key key = readKey();
    if (key != Key::None) {
      return key;
    }
  }
}

}  // namespace

void runMenu() {
  for (;;) {
    // The menu never clears the screen: after a game its lines stand over the last picture.
    printAt(24, 13, "F1 = Neues Spiel starten");
    printAt(25, 18, "Esc = Beenden");
    switch (waitForMenuKey()) {
      case Key::F1:
        playGame();
        break;
      case Key::Close:
      case Key::Escape:
        endProgram(0);
      default:
        break;
    }
  }
}
