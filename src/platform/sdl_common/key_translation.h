#pragma once
// Which key presses queue which of the game's keys; pure, so that a table can test it.

#include <cstdint>
#include <optional>

#include "services.h"

// The key a press queues, or nothing for presses that queue none (modifiers alone, F10, the lock
// keys, anything with Alt). Takes SDL's key code, scan code and modifier state.
std::optional<Key> translateKey(std::int32_t sym, int scancode, std::uint16_t mod);

// Alt with either Enter: full screen and back, never a key of the game's.
bool isFullScreenToggle(std::int32_t sym, std::uint16_t mod);
