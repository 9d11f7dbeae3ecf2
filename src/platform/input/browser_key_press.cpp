/*
 * Translates a browser's key event into a KeyPress by two independent lookups, one for the key's
 * meaning and one for its place, and copies the modifier flags unchanged. Keypad 8 with NumLock
 * off, key "ArrowUp" and code "Numpad8", therefore yields both Up and Keypad8.
 */
#include "browser_key_press.h"

#include <array>
#include <utility>

namespace {

KeyMeaning meaningOf(std::string_view key) {
  // The size must equal the number of rows: a spare element would have an empty name and match an
  // event without a key.
  static constexpr std::array<std::pair<std::string_view, KeyMeaning>, 18> meanings{{
      {"ArrowUp", KeyMeaning::Up},
      {"ArrowDown", KeyMeaning::Down},
      {"ArrowLeft", KeyMeaning::Left},
      {"ArrowRight", KeyMeaning::Right},
      {"F1", KeyMeaning::F1},
      {"F10", KeyMeaning::F10},
      {"Escape", KeyMeaning::Escape},
      {"Enter", KeyMeaning::Enter},
      {"Shift", KeyMeaning::Modifier},
      {"Control", KeyMeaning::Modifier},
      {"Alt", KeyMeaning::Modifier},
      {"AltGraph", KeyMeaning::Modifier},
      {"Meta", KeyMeaning::Modifier},
      {"OS", KeyMeaning::Modifier},
      {"ModeChange", KeyMeaning::Modifier},
      {"CapsLock", KeyMeaning::Lock},
      {"NumLock", KeyMeaning::Lock},
      {"ScrollLock", KeyMeaning::Lock},
  }};
  for (const auto& [name, meaning] : meanings) {
    if (key == name) {
      return meaning;
    }
  }
  // Names match whole and by case, so "a", "F2" and an empty key end here.
  return KeyMeaning::Other;
}

// The keypad's four steering keys by their code; a browser that gives no code still says that a
// digit came from the keypad.
KeyPlace placeOf(const BrowserKeyEvent& event) {
  struct KeypadKey {
    std::string_view code;
    std::string_view digit;
    KeyPlace place;
  };
  static constexpr std::array<KeypadKey, 4> keypad{{
      {"Numpad8", "8", KeyPlace::Keypad8},
      {"Numpad2", "2", KeyPlace::Keypad2},
      {"Numpad4", "4", KeyPlace::Keypad4},
      {"Numpad6", "6", KeyPlace::Keypad6},
  }};
  for (const KeypadKey& key : keypad) {
    // A code that is present decides alone; without one the digit itself is needed, so keypad 8
    // reported as "ArrowUp" counts as Elsewhere.
    if (event.code == key.code ||
        (event.code.empty() && event.location == keypadLocation && event.key == key.digit)) {
      return key.place;
    }
  }
  return KeyPlace::Elsewhere;
}

}  // namespace

KeyPress browserKeyPress(const BrowserKeyEvent& event) {
  return KeyPress{.meaning = meaningOf(event.key),
                  .place = placeOf(event),
                  .shift = event.shift,
                  .ctrl = event.ctrl,
                  .alt = event.alt,
                  .numLock = event.numLock};
}
