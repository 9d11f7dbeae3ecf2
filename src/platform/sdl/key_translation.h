#pragma once

#include <cstdint>
#include <optional>

#include "services.h"

// The key a key press queues, or nothing for presses that queue none (modifiers alone, F10, the
// lock keys, anything with Alt). Takes SDL's key code, scan code and modifier state.
std::optional<Key> translateKey(std::int32_t sym, int scancode, std::uint16_t mod);
