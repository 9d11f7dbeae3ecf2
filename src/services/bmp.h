#pragma once
// The BMP decoder behind loadBmp; it reads from memory so that it can be tested and fuzzed
// without files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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

// An 8 x 8 sprite file is a few hundred bytes, and a few KiB with a full palette and every header
// field at its largest; a larger file is read only this far, so that a huge one costs no memory
// beyond a small buffer. A picture whose rows inside the sprite lie beyond the cap is no sprite,
// so it is fair to treat it as data ending early and keep the rows read.
constexpr std::size_t bmpFileReadCap = std::size_t{64} << 10;

// The file at path through the platform's reader, then decoded; CannotOpen when it cannot be read.
BmpResult readBmpFile(const std::string& path, Sprite& sprite);
