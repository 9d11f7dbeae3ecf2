// Feeds arbitrary bytes to the BMP decoder. Besides the sanitizers' checks, a refused file must
// leave the sprite exactly as it was, since the game then draws the key-coloured fill.

#include <cstddef>
#include <cstdint>
#include <span>

#include "bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sprite before;
  before.pixels.fill(keyColor);
  Sprite sprite = before;
  const BmpResult result = decodeBmp(std::span(data, size), sprite);
  const bool kept = result == BmpResult::Ok || result == BmpResult::Truncated;
  if (!kept && sprite != before) {
    __builtin_trap();
  }
  return 0;
}
