#pragma once
// A browser's report of a key press in the terms of the table of keys (key_translation.h): its
// key (what the key means by the layout in force), its code (where it sits) and its location.

#include <string_view>

#include "key_translation.h"

// The keypad's location in a browser's key event.
constexpr unsigned long keypadLocation = 3;

struct BrowserKeyEvent {
  std::string_view key;
  std::string_view code;
  unsigned long location = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
};

// The press a browser reports with this event.
KeyPress browserKeyPress(const BrowserKeyEvent& event);
