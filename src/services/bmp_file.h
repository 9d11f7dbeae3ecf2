#pragma once
// A sprite's BMP file read through the platform and decoded: what loadBmp does, with the reason
// kept for the tests.

#include <cstddef>
#include <string>

#include "bmp.h"

// An 8 x 8 sprite file is a few hundred bytes, and a few KiB with a full palette and every header
// field at its largest; a larger file is read only this far, so that a huge one costs no memory
// beyond a small buffer. A picture whose rows inside the sprite lie beyond the cap is no sprite,
// so it is fair to treat it as data ending early and keep the rows read.
constexpr std::size_t bmpFileReadCap = std::size_t{64} << 10;

// The file at path through the platform's reader, then decoded; CannotOpen when it cannot be read.
BmpResult readBmpFile(const std::string& path, Sprite& sprite);
