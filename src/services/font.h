#pragma once
// The built-in 8 x 8 font.

#include <array>
#include <cstdint>

// A byte per row from the top; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// Printable ASCII (32 to 126) has a glyph of its own; every other character shows as a box.
const Glyph& glyphFor(char c);
