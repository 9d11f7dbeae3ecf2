#include "testing.h"

#include <vector>

int queuedKeyCount() {
  const bool flagWasSet = takeKeyPressed();
  std::vector<Key> keys;
  for (Key key = takeKey(); key != Key::None; key = takeKey()) {
    keys.push_back(key);
  }
  // A queue never holds more than it can, so putting the keys back drops none of them.
  for (const Key key : keys) {
    queueKey(key);
  }
  if (!flagWasSet) {
    takeKeyPressed();
  }
  return static_cast<int>(keys.size());
}

void resetKeyQueue() {
  while (takeKey() != Key::None) {
  }
}

void resetScreenAndKeys() {
  {
    const std::lock_guard lock(theScreen().mutex());
    theScreen().reset();
  }
  resetKeyQueue();
}

void resetServices(HeadlessPlatform& platform) {
  // No window is open in a freshly started program.
  theScreen().setChangeListener(nullptr);
  theScreen().unlockForGame();
  resetScreenAndKeys();
  reseed(5489);
  installPlatform(platform);
}
