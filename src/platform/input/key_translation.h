#pragma once
// Which key presses queue which of the game's keys, whoever reports the press: each platform says
// what the key means by the layout in force and where it sits (SDL's key code and scan code, a
// browser's key and code), and which modifiers are held. Pure, so that a table can test it.

#include <optional>

#include "services.h"

// What a pressed key means, as far as the game tells keys apart.
enum class KeyMeaning { Up, Down, Left, Right, F1, F10, Escape, Enter, Modifier, Lock, Other };

// Where the key sits, as far as that matters: the keypad's 8, 2, 4 and 6 steer with NumLock off,
// whatever they mean.
enum class KeyPlace { Keypad8, Keypad2, Keypad4, Keypad6, Elsewhere };

struct KeyPress {
  KeyMeaning meaning = KeyMeaning::Other;
  KeyPlace place = KeyPlace::Elsewhere;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
};

// The key a press queues, or nothing for presses that queue none (modifiers and lock keys alone,
// F10, anything with Alt).
std::optional<Key> translateKey(const KeyPress& press);

// Alt with either Enter: full screen and back, never a key of the game's.
bool isFullScreenToggle(const KeyPress& press);
