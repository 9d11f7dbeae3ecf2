/*
 * Turns one key press into at most one queued key, keeping no state between presses. Presses that
 * queue nothing drop out first, then arrows are sought by meaning and after that by keypad place,
 * and whatever no case names becomes Key::Other.
 */
#include "key_translation.h"

namespace {

std::optional<Key> arrowMeant(KeyMeaning meaning) {
  switch (meaning) {
    case KeyMeaning::Up:
      return Key::Up;
    case KeyMeaning::Down:
      return Key::Down;
    case KeyMeaning::Left:
      return Key::Left;
    case KeyMeaning::Right:
      return Key::Right;
    default:
      return std::nullopt;
  }
}

// With NumLock on the keypad types digits, which are just other keys.
std::optional<Key> keypadArrow(const KeyPress& press) {
  if (press.numLock) {
    return std::nullopt;
  }
  switch (press.place) {
    case KeyPlace::Keypad8:
      return Key::Up;
    case KeyPlace::Keypad2:
      return Key::Down;
    case KeyPlace::Keypad4:
      return Key::Left;
    case KeyPlace::Keypad6:
      return Key::Right;
    default:
      return std::nullopt;
  }
}

bool queuesNothing(KeyMeaning meaning) {
  return meaning == KeyMeaning::Modifier || meaning == KeyMeaning::Lock ||
         meaning == KeyMeaning::F10;
}

}  // namespace

std::optional<Key> translateKey(const KeyPress& press) {
  // Comes before the arrows, or Alt with Up would steer.
  if (press.alt || queuesNothing(press.meaning)) {
    return std::nullopt;
  }
  std::optional<Key> arrow = arrowMeant(press.meaning);
  if (!arrow) {
    // Place counts only when the meaning is no arrow: Other at Keypad8 gives Up with NumLock off,
    // while a key meaning Up steers even with it on.
    arrow = keypadArrow(press);
  }
  if (arrow) {
    return press.ctrl ? Key::Other : *arrow;
  }
  switch (press.meaning) {
    case KeyMeaning::F1:
      return press.shift || press.ctrl ? Key::Other : Key::F1;
    case KeyMeaning::Escape:
      return Key::Escape;
    case KeyMeaning::Enter:
      return Key::Enter;
    default:
      return Key::Other;
  }
}

bool isFullScreenToggle(const KeyPress& press) {
  return press.alt && press.meaning == KeyMeaning::Enter;
}
