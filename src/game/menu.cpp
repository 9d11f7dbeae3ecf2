#include "game.h"

void runMenu() {
  for (;;) {
    // The menu never clears the screen: after a game its lines stand over the last picture.
    printAt(24, 13, "F1 = Neues Spiel starten");
    printAt(25, 18, "Esc = Beenden");
    switch (waitForKey()) {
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
