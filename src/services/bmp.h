#pragma once
// The BMP decoder behind loadBmp; it reads from memory so that it can be tested and fuzzed
// without files.

#include <cstddef>
#include <cstdint>
#include <span>

#include "services.h"

enum class BmpResult {
  Ok,
  CannotOpen,         // the file does not open or is not a regular file
  NotBmp,             // no "BM" signature, or too short for the headers
  UnsupportedHeader,  // an info header of another size than 40 bytes
  UnsupportedDepth,   // not 1, 4, 8, 24 or 32 bits per pixel
  Compressed,         // any compression
  BadSize,            // zero width or height, or one no file can hold
  Truncated,          // the palette or the pixels end early; the whole rows read are kept
};

// Writes the overlap of the picture with the sprite, the picture's top-left pixel on the
// sprite's. Refused pictures leave the sprite unchanged; Truncated keeps the whole rows read.
BmpResult decodeBmp(std::span<const std::uint8_t> bytes, Sprite& sprite);
