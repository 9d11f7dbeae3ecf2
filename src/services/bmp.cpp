#include "bmp.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t fileHeaderSize = 14;
constexpr std::uint32_t infoHeaderSize = 40;
// The palette follows the info header directly; that is where every writer we know puts it.
constexpr std::size_t paletteStart = fileHeaderSize + infoHeaderSize;
constexpr std::size_t paletteEntrySize = 4;
constexpr Color opaque = 0xFF000000u;

// Field offsets from the start of the file.
constexpr std::size_t offPixelData = 10;
constexpr std::size_t offHeaderSize = 14;
constexpr std::size_t offWidth = 18;
constexpr std::size_t offHeight = 22;
constexpr std::size_t offBitCount = 28;
constexpr std::size_t offCompression = 30;
constexpr std::size_t offColorsUsed = 46;

using Bytes = std::span<const std::uint8_t>;

// Callers check the range; these only assemble little-endian values.
std::uint16_t readU16(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t readU32(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Two's complement: C++20 defines the conversion modulo 2^32.
std::int32_t readI32(Bytes bytes, std::size_t offset) {
  return static_cast<std::int32_t>(readU32(bytes, offset));
}

Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return opaque | static_cast<Color>(red) << 16 | static_cast<Color>(green) << 8 | blue;
}

// What the decoder needs from the headers, widened to 64 bits so that no size a header can claim
// overflows on the way.
struct BmpHeader {
  std::uint64_t pixelOffset = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;  // always positive; bottomUp holds the direction
  bool bottomUp = true;
  unsigned bitsPerPixel = 0;
  std::uint64_t paletteCount = 0;
  std::uint64_t rowStride = 0;
};

bool supportedDepth(unsigned bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 ||
         bitsPerPixel == 32;
}

// Checks the headers in the order a reader meets them, so that the first thing wrong is named.
BmpResult readHeader(Bytes bytes, BmpHeader& layout) {
  if (bytes.size() < offHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
    return BmpResult::NotBmp;
  }
  if (readU32(bytes, offHeaderSize) != infoHeaderSize) {
    return BmpResult::UnsupportedHeader;
  }
  if (bytes.size() < paletteStart) {
    return BmpResult::NotBmp;
  }
  layout.bitsPerPixel = readU16(bytes, offBitCount);
  if (!supportedDepth(layout.bitsPerPixel)) {
    return BmpResult::UnsupportedDepth;
  }
  if (readU32(bytes, offCompression) != 0) {
    return BmpResult::Compressed;
  }
  const std::int64_t width = readI32(bytes, offWidth);
  const std::int64_t height = readI32(bytes, offHeight);
  // INT32_MIN has no positive twin in the field, so no writer can mean it as a top-down height.
  if (width <= 0 || height == 0 || height == INT32_MIN) {
    return BmpResult::BadSize;
  }
  layout.width = static_cast<std::uint64_t>(width);
  layout.height = static_cast<std::uint64_t>(height < 0 ? -height : height);
  layout.bottomUp = height > 0;
  layout.pixelOffset = readU32(bytes, offPixelData);
  // At most (2^31 - 1) * 32 + 31 bits: far inside 64 bits.
  layout.rowStride = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;

  if (layout.bitsPerPixel <= 8) {
    const std::uint64_t fullPalette = std::uint64_t{1} << layout.bitsPerPixel;
    const std::uint64_t claimed = readU32(bytes, offColorsUsed);
    // More entries than indices can reach would only be read for nothing.
    layout.paletteCount = claimed == 0 ? fullPalette : std::min(claimed, fullPalette);
    if (paletteStart + layout.paletteCount * paletteEntrySize > bytes.size()) {
      return BmpResult::Truncated;
    }
  }
  return BmpResult::Ok;
}

Color paletteColor(Bytes bytes, const BmpHeader& layout, std::uint64_t index) {
  if (index >= layout.paletteCount) {
    return opaque;
  }
  const std::size_t entry = paletteStart + static_cast<std::size_t>(index) * paletteEntrySize;
  return rgb(bytes[entry + 2], bytes[entry + 1], bytes[entry]);
}

// The row is known to hold at least the x + 1 pixels asked for.
Color pixelColor(Bytes bytes, const BmpHeader& layout, Bytes row, std::size_t x) {
  switch (layout.bitsPerPixel) {
    case 24: {
      const std::size_t at = x * 3;
      return rgb(row[at + 2], row[at + 1], row[at]);
    }
    case 32:
      return readU32(row, x * 4);
    default: {
      // Indexed pixels pack from the most significant bit of each byte.
      const std::size_t bit = x * layout.bitsPerPixel;
      const unsigned shift = 8 - layout.bitsPerPixel - static_cast<unsigned>(bit % 8);
      const unsigned mask = (1u << layout.bitsPerPixel) - 1;
      return paletteColor(bytes, layout, (row[bit / 8] >> shift) & mask);
    }
  }
}

// Rows whose every byte, padding included, lies inside the data, counted in storage order.
std::uint64_t completeRows(Bytes bytes, const BmpHeader& layout) {
  if (layout.pixelOffset > bytes.size()) {
    return 0;
  }
  return (bytes.size() - layout.pixelOffset) / layout.rowStride;
}

}  // namespace

BmpResult decodeBmp(Bytes bytes, Sprite& sprite) {
  BmpHeader layout;
  if (const BmpResult refused = readHeader(bytes, layout); refused != BmpResult::Ok) {
    return refused;
  }

  const std::uint64_t available = completeRows(bytes, layout);
  const int columns = static_cast<int>(std::min<std::uint64_t>(layout.width, spriteSize));
  const int rows = static_cast<int>(std::min<std::uint64_t>(layout.height, spriteSize));
  Sprite decoded = sprite;
  for (int y = 0; y < rows; ++y) {
    // A bottom-up picture stores its top rows last, so find them directly instead of walking up.
    const std::uint64_t stored =
        layout.bottomUp ? layout.height - 1 - static_cast<std::uint64_t>(y) : std::uint64_t(y);
    if (stored >= available) {
      continue;  // a row cut off by the end of the data keeps the sprite's pixels
    }
    // stored < available keeps this offset and the row's end inside the data.
    const Bytes row =
        bytes.subspan(static_cast<std::size_t>(layout.pixelOffset + stored * layout.rowStride),
                      static_cast<std::size_t>(layout.rowStride));
    for (int x = 0; x < columns; ++x) {
      decoded.at(x, y) = pixelColor(bytes, layout, row, static_cast<std::size_t>(x));
    }
  }
  sprite = decoded;
  return available >= layout.height ? BmpResult::Ok : BmpResult::Truncated;
}
