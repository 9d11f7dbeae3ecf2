/*
 * Fetches a picture's bytes through the platform, then decodes them from memory.
 */
#include "bmp_file.h"

#include <cstdint>
#include <vector>

#include "platform.h"

BmpResult readBmpFile(const std::string& path, Sprite& sprite) {
  std::vector<std::uint8_t> bytes;
  if (!platform().readFile(path, bmpFileReadCap, bytes)) {
    return BmpResult::CannotOpen;
  }
  // Empty bytes give NotBmp.
  return decodeBmp(bytes, sprite);
}
