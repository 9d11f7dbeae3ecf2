// Which of a browser's key events queue which keys, through the one table of keys: the same keys
// as SDL's presses queue on the desktop.

#include <gtest/gtest.h>

#include "browser_key_press.h"

namespace {

// These are the values a browser reports in KeyboardEvent.location: 0 for a key with only one
// place, 1 and 2 for the left and right one of a pair.
constexpr unsigned long standard = 0;
constexpr unsigned long left = 1;
constexpr unsigned long right = 2;
// Shared with the code under test instead of written out, so the table and the translation cannot
// disagree on which location means the keypad.
constexpr unsigned long keypad = keypadLocation;

// Modifier and lock state at the moment of the event. Everything defaults to off, so a row names
// only what is on, as in {.alt = true, .numLock = true}.
struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
};
constexpr Held none{};
constexpr Held shift{.shift = true};
constexpr Held ctrl{.ctrl = true};
constexpr Held alt{.alt = true};
constexpr Held numLock{.numLock = true};

// One row of the table: what the browser reports and what must come of it.
struct Event {
  const char* key;
  // Empty when the browser gives no code; the location then has to tell the keypad's 4 from the
  // one in the row of digits.
  const char* code;
  unsigned long location;
  Held held;
  // Empty means the event queues nothing, which differs from Key::Other: that is a real entry in
  // the queue, for a key without a meaning of its own.
  std::optional<Key> queued;
};

// Both tests build their presses here, so they check browserKeyPress together with whatever reads
// its result. The queued field is the expectation and is not passed on.
KeyPress pressOf(const Event& e) {
  // Designated initialisers must keep the order in which BrowserKeyEvent declares its members.
  return browserKeyPress(BrowserKeyEvent{.key = e.key,
                                         .code = e.code,
                                         .location = e.location,
                                         .shift = e.held.shift,
                                         .ctrl = e.held.ctrl,
                                         .alt = e.held.alt,
                                         .numLock = e.held.numLock});
}

// The modifiers act differently on one key: ArrowUp gives Up alone, Other with Ctrl and nothing
// with Alt. Shift leaves an arrow steering but turns F1 into Other, and NumLock changes neither
// the separate arrows nor F1.
TEST(BrowserKeyPress, TurnsKeyEventsIntoTheGamesKeys) {
  const Event events[] = {
      {"ArrowUp", "ArrowUp", standard, none, Key::Up},
      {"ArrowDown", "ArrowDown", standard, shift, Key::Down},
      {"ArrowLeft", "ArrowLeft", standard, numLock, Key::Left},
      {"ArrowRight", "ArrowRight", standard, none, Key::Right},
      {"ArrowUp", "ArrowUp", standard, ctrl, Key::Other},
      // The keypad with NumLock off steers, whether the browser names its keys arrows or digits;
      // with NumLock on its digits are other keys.
      {"ArrowUp", "Numpad8", keypad, none, Key::Up},
      {"8", "Numpad8", keypad, none, Key::Up},
      {"2", "Numpad2", keypad, none, Key::Down},
      {"4", "Numpad4", keypad, none, Key::Left},
      {"6", "Numpad6", keypad, none, Key::Right},
      {"8", "Numpad8", keypad, numLock, Key::Other},
      {"5", "Numpad5", keypad, none, Key::Other},
      // A browser that gives no code: the keypad by its location; the row of digits is not it.
      {"4", "", keypad, none, Key::Left},
      {"4", "", standard, none, Key::Other},
      {"8", "Digit8", standard, none, Key::Other},
      {"F1", "F1", standard, none, Key::F1},
      {"F1", "F1", standard, numLock, Key::F1},
      {"F1", "F1", standard, shift, Key::Other},
      {"F1", "F1", standard, ctrl, Key::Other},
      {"Escape", "Escape", standard, none, Key::Escape},
      {"Enter", "Enter", standard, none, Key::Enter},
      {"Enter", "NumpadEnter", keypad, none, Key::Enter},
      {"a", "KeyA", standard, none, Key::Other},
      {" ", "Space", standard, none, Key::Other},
      {"F2", "F2", standard, none, Key::Other},
      {"Unidentified", "", standard, none, Key::Other},
      {"Dead", "BracketLeft", standard, none, Key::Other},
      // Nothing at all: modifiers and lock keys alone, F10, and anything with Alt.
      {"Shift", "ShiftLeft", left, shift, std::nullopt},
      {"Shift", "ShiftRight", right, shift, std::nullopt},
      {"Control", "ControlLeft", left, ctrl, std::nullopt},
      {"Alt", "AltLeft", left, alt, std::nullopt},
      {"AltGraph", "AltRight", right, none, std::nullopt},
      {"Meta", "MetaLeft", left, none, std::nullopt},
      {"OS", "OSRight", right, none, std::nullopt},
      {"CapsLock", "CapsLock", standard, none, std::nullopt},
      {"NumLock", "NumLock", keypad, numLock, std::nullopt},
      {"ScrollLock", "ScrollLock", standard, none, std::nullopt},
      {"F10", "F10", standard, none, std::nullopt},
      {"ArrowUp", "ArrowUp", standard, alt, std::nullopt},
      {"Enter", "Enter", standard, alt, std::nullopt},
      {"F4", "F4", standard, alt, std::nullopt},
  };
  for (const Event& e : events) {
    // A failed row does not stop the loop, so one run reports them all. The message leaves out the
    // held keys, so rows that differ only in those print the same text.
    EXPECT_EQ(translateKey(pressOf(e)), e.queued)
        << e.key << " at " << e.code << " (location " << e.location << ")";
  }
}

// The table above shows that Alt with Enter queues nothing; here the same press has to be
// recognised as the switch.
TEST(BrowserKeyPress, AltWithEitherEnterSwitchesFullScreen) {
  struct Toggle {
    // Its queued field stays empty and is not compared in this test.
    Event event;
    bool toggles;
  };
  // The last two rows each hold half of the combination, Enter without Alt and Alt without Enter,
  // and neither may switch. NumLock in the keypad row must not get in the way.
  const Toggle toggles[] = {
      {{"Enter", "Enter", standard, alt, {}}, true},
      {{"Enter", "NumpadEnter", keypad, {.alt = true, .numLock = true}, {}}, true},
      {{"Enter", "Enter", standard, ctrl, {}}, false},
      {{"a", "KeyA", standard, alt, {}}, false},
  };
  for (const Toggle& t : toggles) {
    EXPECT_EQ(isFullScreenToggle(pressOf(t.event)), t.toggles) << t.event.code;
  }
}

}  // namespace
