#include "bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "bmp_file.h"
#include "fixture.h"

// Failures show the sprite as rows of colours rather than as raw bytes. Static, so that it
// stays this file's own while argument-dependent lookup still finds it beside Sprite.
static void PrintTo(const Sprite& sprite, std::ostream* out) {
  const auto flags = out->flags();
  for (int y = 0; y < spriteSize; ++y) {
    *out << "\n ";
    for (int x = 0; x < spriteSize; ++x) {
      *out << ' ' << std::hex << std::setw(8) << std::setfill('0') << sprite.at(x, y);
    }
  }
  out->flags(flags);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Color opaque = 0xFF000000u;
constexpr std::size_t headersSize = 54;
constexpr std::int32_t largest = 0x7FFFFFFF;

void put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void set32(Bytes& bytes, std::size_t offset, std::int64_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The header fields a test may change; everything else follows from them.
struct BmpFields {
  std::string magic = "BM";
  std::uint32_t headerSize = 40;
  std::int32_t width = 8;
  std::int32_t height = 8;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<Color> palette;                // written right after the info header
  std::optional<std::uint32_t> pixelOffset;  // right after the palette unless given
};

Bytes writeBmp(const BmpFields& fields, std::span<const std::uint8_t> pixels) {
  const auto paletteEnd = static_cast<std::uint32_t>(headersSize + 4 * fields.palette.size());
  const std::uint32_t offset = fields.pixelOffset.value_or(paletteEnd);
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(fields.magic[0]));
  out.push_back(static_cast<std::uint8_t>(fields.magic[1]));
  put32(out, static_cast<std::uint32_t>(std::max(offset, paletteEnd) + pixels.size()));
  put32(out, 0);
  put32(out, offset);
  put32(out, fields.headerSize);
  put32(out, static_cast<std::uint32_t>(fields.width));
  put32(out, static_cast<std::uint32_t>(fields.height));
  put16(out, 1);
  put16(out, fields.bitCount);
  put32(out, fields.compression);
  put32(out, static_cast<std::uint32_t>(pixels.size()));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, fields.colorsUsed);
  put32(out, 0);
  for (const Color color : fields.palette) {
    put32(out, (color & 0x00FFFFFF) | 0x5A000000);  // a spare byte that must not show
  }
  out.resize(std::max<std::size_t>(out.size(), offset), 0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::size_t strideOf(int width, int bitsPerPixel) {
  return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);
}

bool indexed(int bitsPerPixel) {
  return bitsPerPixel <= 8;
}

// Distinct for all 256 indices, since 37 is odd.
Color paletteEntry(std::uint32_t index) {
  return ((index * 37 + 11) & 0xFF) << 16 | ((200 - index) & 0xFF) << 8 | ((index * 3 + 50) & 0xFF);
}

std::vector<Color> fullPalette(int bitsPerPixel) {
  std::vector<Color> palette;
  if (indexed(bitsPerPixel)) {
    for (std::uint32_t i = 0; i < (1u << bitsPerPixel); ++i) {
      palette.push_back(paletteEntry(i));
    }
  }
  return palette;
}

// No symmetry, so a picture read upside down or mirrored shows.
std::uint32_t patternValue(int bitsPerPixel, int x, int y) {
  const auto h = static_cast<std::uint32_t>(x * 31 + y * 17 + x * y * 7 + 3);
  if (indexed(bitsPerPixel)) {
    return (h ^ (h >> 3)) % (1u << bitsPerPixel);
  }
  const std::uint32_t mixed = h * 0x9E3779B1u;
  return bitsPerPixel == 24 ? mixed & 0x00FFFFFF : mixed;
}

// The pattern's rows in storage order, padding filled with a value that must not show.
Bytes patternRows(int bitsPerPixel, int width, int height) {
  const int rows = std::abs(height);
  const std::size_t stride = strideOf(width, bitsPerPixel);
  const auto used = static_cast<std::size_t>((width * bitsPerPixel + 7) / 8);
  Bytes out;
  for (int stored = 0; stored < rows; ++stored) {
    const int y = height > 0 ? rows - 1 - stored : stored;
    Bytes row(stride, 0xA5);
    std::fill_n(row.begin(), used, 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = patternValue(bitsPerPixel, x, y);
      const auto bit = static_cast<std::size_t>(x * bitsPerPixel);
      if (indexed(bitsPerPixel)) {
        row[bit / 8] |= static_cast<std::uint8_t>(
            value << (8 - static_cast<std::size_t>(bitsPerPixel) - bit % 8));
      } else {
        for (std::size_t i = 0; i < static_cast<std::size_t>(bitsPerPixel / 8); ++i) {
          row[bit / 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

BmpFields patternFields(int bitsPerPixel, int width, int height) {
  BmpFields fields;
  fields.width = width;
  fields.height = height;
  fields.bitCount = static_cast<std::uint16_t>(bitsPerPixel);
  fields.palette = fullPalette(bitsPerPixel);
  return fields;
}

Bytes patternBmp(int bitsPerPixel, int width, int height) {
  return writeBmp(patternFields(bitsPerPixel, width, height),
                  patternRows(bitsPerPixel, width, height));
}

Color expectedColor(int bitsPerPixel, int x, int y, std::uint32_t paletteCount) {
  const std::uint32_t value = patternValue(bitsPerPixel, x, y);
  if (indexed(bitsPerPixel)) {
    return value < paletteCount ? opaque | paletteEntry(value) : opaque;
  }
  return bitsPerPixel == 24 ? opaque | value : value;
}

// A different value in every pixel, so that any pixel written by mistake shows.
Sprite before() {
  Sprite sprite;
  for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
    sprite.pixels[i] = 0x12345600u + static_cast<Color>(i);
  }
  return sprite;
}

// The pattern's overlap with the sprite over before(), on the sprite rows for which keep holds.
template <typename KeepRow>
Sprite expectedSprite(int bitsPerPixel, int width, int height, KeepRow keep,
                      std::uint32_t paletteCount = 256) {
  Sprite sprite = before();
  for (int y = 0; y < std::min(std::abs(height), spriteSize); ++y) {
    for (int x = 0; x < std::min(width, spriteSize); ++x) {
      if (keep(y)) {
        sprite.at(x, y) = expectedColor(bitsPerPixel, x, y, paletteCount);
      }
    }
  }
  return sprite;
}

Sprite expectedSprite(int bitsPerPixel, int width, int height) {
  return expectedSprite(bitsPerPixel, width, height, [](int) { return true; });
}

struct Decoded {
  BmpResult result;
  Sprite sprite;
};

Decoded decode(std::span<const std::uint8_t> bytes) {
  Sprite sprite = before();
  const BmpResult result = decodeBmp(bytes, sprite);
  return {result, sprite};
}

constexpr int allDepths[] = {1, 4, 8, 24, 32};

// Every depth over shapes that pad their rows, run both ways up, or overhang the sprite.
struct Shape {
  int width;
  int height;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.width << " x " << shape.height;
}

class BmpKinds : public testing::TestWithParam<std::tuple<int, Shape>> {};

std::string shapeName(const testing::TestParamInfo<BmpKinds::ParamType>& c) {
  const auto [bitsPerPixel, shape] = c.param;
  return std::to_string(bitsPerPixel) + "bpp_" + std::to_string(shape.width) + "x" +
         (shape.height < 0 ? "minus" : "") + std::to_string(std::abs(shape.height));
}

// Table rows carry their own names, in test names and in failures.
template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& c) {
  return c.param.name;
}

TEST_P(BmpKinds, ReadsThePictureIntoTheTopLeftCorner) {
  const auto [bitsPerPixel, shape] = GetParam();
  const Decoded decoded = decode(patternBmp(bitsPerPixel, shape.width, shape.height));
  EXPECT_EQ(decoded.result, BmpResult::Ok);
  EXPECT_EQ(decoded.sprite, expectedSprite(bitsPerPixel, shape.width, shape.height));
}

INSTANTIATE_TEST_SUITE_P(DepthsAndShapes, BmpKinds,
                         testing::Combine(testing::ValuesIn(allDepths),
                                          testing::Values(Shape{8, 8}, Shape{8, -8}, Shape{3, 2},
                                                          Shape{5, -3}, Shape{5, 8}, Shape{3, -8},
                                                          Shape{10, 12}, Shape{10, -12},
                                                          // Rows of more than one 32-bit word.
                                                          Shape{33, 8}, Shape{100, -9})),
                         shapeName);

// Written out by hand, so that the writer above cannot share a mistake with the decoder.
TEST(BmpDecode, ReadsHandWrittenFiles) {
  BmpFields rgb;
  rgb.width = 2;
  rgb.height = 2;
  const Bytes rgbRows = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xEE, 0xEE,   // bottom row
                         0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xEE, 0xEE};  // top row
  Sprite sprite = before();
  ASSERT_EQ(decodeBmp(writeBmp(rgb, rgbRows), sprite), BmpResult::Ok);
  EXPECT_EQ(sprite.at(0, 0), 0xFF302010u);
  EXPECT_EQ(sprite.at(1, 0), 0xFF605040u);
  EXPECT_EQ(sprite.at(0, 1), 0xFF030201u);
  EXPECT_EQ(sprite.at(1, 1), 0xFF060504u);
  EXPECT_EQ(sprite.at(2, 0), before().at(2, 0));

  BmpFields mono;
  mono.width = 3;
  mono.height = -2;
  mono.bitCount = 1;
  mono.palette = {0x332211, 0x665544};
  const Bytes monoRows = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};  // 101 then 011, from the top bit
  sprite = before();
  ASSERT_EQ(decodeBmp(writeBmp(mono, monoRows), sprite), BmpResult::Ok);
  const Color dark = 0xFF332211u;
  const Color light = 0xFF665544u;
  EXPECT_EQ((std::vector{sprite.at(0, 0), sprite.at(1, 0), sprite.at(2, 0)}),
            (std::vector{light, dark, light}));
  EXPECT_EQ((std::vector{sprite.at(0, 1), sprite.at(1, 1), sprite.at(2, 1)}),
            (std::vector{dark, light, light}));

  BmpFields nibbles;
  nibbles.width = 4;
  nibbles.height = 1;
  nibbles.bitCount = 4;
  nibbles.colorsUsed = 3;
  // A fourth entry stands in the file, but the header claims only three.
  nibbles.palette = {0x000001, 0x000002, 0x000003, 0x000004};
  const Bytes nibbleRows = {0x21, 0x37, 0, 0};  // indices 2, 1, then 3 and 7 past the palette
  sprite = before();
  ASSERT_EQ(decodeBmp(writeBmp(nibbles, nibbleRows), sprite), BmpResult::Ok);
  EXPECT_EQ(sprite.at(0, 0), 0xFF000003u);
  EXPECT_EQ(sprite.at(1, 0), 0xFF000002u);
  EXPECT_EQ(sprite.at(2, 0), opaque);
  EXPECT_EQ(sprite.at(3, 0), opaque);

  BmpFields wide;
  wide.width = 1;
  wide.height = 1;
  wide.bitCount = 32;
  const Bytes wideRows = {0x44, 0x33, 0x22, 0x11};
  sprite = before();
  ASSERT_EQ(decodeBmp(writeBmp(wide, wideRows), sprite), BmpResult::Ok);
  EXPECT_EQ(sprite.at(0, 0), 0x11223344u);  // the top byte as stored
}

TEST(BmpDecode, IndicesPastAShortPaletteAreOpaqueBlack) {
  BmpFields fields = patternFields(8, 8, 8);
  fields.colorsUsed = 5;
  fields.palette.resize(5);
  const Decoded decoded = decode(writeBmp(fields, patternRows(8, 8, 8)));
  EXPECT_EQ(decoded.result, BmpResult::Ok);
  EXPECT_EQ(decoded.sprite, expectedSprite(
                                8, 8, 8, [](int) { return true; }, 5));
}

struct Refusal {
  const char* name;
  void (*change)(BmpFields&);
  BmpResult result;
};

void PrintTo(const Refusal& row, std::ostream* out) {
  *out << row.name;
}

class BmpRefused : public testing::TestWithParam<Refusal> {};

TEST_P(BmpRefused, LeavesTheSpriteUnchanged) {
  BmpFields fields = patternFields(8, 8, 8);
  GetParam().change(fields);
  const Decoded decoded = decode(writeBmp(fields, patternRows(8, 8, 8)));
  EXPECT_EQ(decoded.result, GetParam().result);
  EXPECT_EQ(decoded.sprite, before());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpRefused,
    testing::Values(
        Refusal{"NotBM", [](BmpFields& f) { f.magic = "MB"; }, BmpResult::NotBmp},
        Refusal{"BA", [](BmpFields& f) { f.magic = "BA"; }, BmpResult::NotBmp},
        Refusal{"Header12", [](BmpFields& f) { f.headerSize = 12; }, BmpResult::UnsupportedHeader},
        Refusal{"Header108", [](BmpFields& f) { f.headerSize = 108; },
                BmpResult::UnsupportedHeader},
        Refusal{"Header124", [](BmpFields& f) { f.headerSize = 124; },
                BmpResult::UnsupportedHeader},
        Refusal{"Depth0", [](BmpFields& f) { f.bitCount = 0; }, BmpResult::UnsupportedDepth},
        Refusal{"Depth2", [](BmpFields& f) { f.bitCount = 2; }, BmpResult::UnsupportedDepth},
        Refusal{"Depth15", [](BmpFields& f) { f.bitCount = 15; }, BmpResult::UnsupportedDepth},
        Refusal{"Depth16", [](BmpFields& f) { f.bitCount = 16; }, BmpResult::UnsupportedDepth},
        // 24 in the low byte of the field: the high byte counts too.
        Refusal{"Depth280", [](BmpFields& f) { f.bitCount = 0x118; }, BmpResult::UnsupportedDepth},
        Refusal{"RunLength", [](BmpFields& f) { f.compression = 1; }, BmpResult::Compressed},
        Refusal{"BitFields",
                [](BmpFields& f) {
                  f.bitCount = 32;
                  f.compression = 3;
                },
                BmpResult::Compressed},
        Refusal{"ZeroWidth", [](BmpFields& f) { f.width = 0; }, BmpResult::BadSize},
        Refusal{"NegativeWidth", [](BmpFields& f) { f.width = -8; }, BmpResult::BadSize},
        Refusal{"ZeroHeight", [](BmpFields& f) { f.height = 0; }, BmpResult::BadSize},
        Refusal{"LowestHeight", [](BmpFields& f) { f.height = INT32_MIN; }, BmpResult::BadSize},
        // The pixels stand where the missing palette entries should be.
        Refusal{"PaletteMissing", [](BmpFields& f) { f.palette.clear(); }, BmpResult::Truncated},
        Refusal{"PaletteShorterThanClaimed",
                [](BmpFields& f) {
                  f.colorsUsed = 300;
                  f.palette.clear();
                },
                BmpResult::Truncated}),
    rowName<Refusal>);

TEST(BmpDecode, PaletteCutShortLeavesTheSpriteUnchanged) {
  // Only the palette of this file is present, and its last entry lacks a byte.
  BmpFields fields = patternFields(4, 8, 8);
  Bytes file = writeBmp(fields, {});
  file.pop_back();
  const Decoded decoded = decode(file);
  EXPECT_EQ(decoded.result, BmpResult::Truncated);
  EXPECT_EQ(decoded.sprite, before());
}

TEST(BmpDecode, APaletteThatRunsPastTheEndIsRefusedEvenWithPixelsInPlace) {
  // The pixel offset points at the palette itself, so whole rows seem to be there; the palette
  // still runs past the end of the data, by a byte or by a whole entry. One that ends with the
  // data is whole, and its bytes are read as the pixels.
  for (const int bitsPerPixel : {1, 4, 8}) {
    BmpFields fields = patternFields(bitsPerPixel, 8, 1);
    fields.pixelOffset = headersSize;
    const Bytes file = writeBmp(fields, {});
    const Decoded whole = decode(file);
    EXPECT_EQ(whole.result, BmpResult::Ok) << bitsPerPixel << " bpp";
    EXPECT_NE(whole.sprite, before()) << bitsPerPixel << " bpp";
    for (const std::size_t missing : {1, 4}) {
      SCOPED_TRACE(testing::Message() << bitsPerPixel << " bpp, " << missing << " bytes missing");
      // A buffer of exactly that size, so that the sanitizer sees a read past its end.
      const Bytes cut(file.begin(), file.end() - static_cast<std::ptrdiff_t>(missing));
      const Decoded decoded = decode(cut);
      EXPECT_EQ(decoded.result, BmpResult::Truncated);
      EXPECT_EQ(decoded.sprite, before());
    }
  }
}

// Headers that claim sizes no file holds must cost neither a read outside the data nor a loop or
// allocation of that size.
struct Hostile {
  const char* name;
  int bitsPerPixel;
  int height;  // of the real 8-wide picture under the changed header
  void (*change)(Bytes&);
  BmpResult result;
  bool rowsKept;  // whether the sprite shows the real picture, else it is unchanged
};

void PrintTo(const Hostile& row, std::ostream* out) {
  *out << row.name;
}

class BmpHostile : public testing::TestWithParam<Hostile> {};

TEST_P(BmpHostile, StaysInsideTheData) {
  const Hostile& c = GetParam();
  Bytes file = patternBmp(c.bitsPerPixel, 8, c.height);
  c.change(file);
  const Decoded decoded = decode(file);
  EXPECT_EQ(decoded.result, c.result);
  EXPECT_EQ(decoded.sprite, c.rowsKept ? expectedSprite(c.bitsPerPixel, 8, 8) : before());
}

constexpr std::size_t offOffset = 10;
constexpr std::size_t offWidth = 18;
constexpr std::size_t offHeight = 22;
constexpr std::size_t offColorsUsed = 46;

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpHostile,
    testing::Values(
        Hostile{"WidestAt32", 32, 8, [](Bytes& f) { set32(f, offWidth, largest); },
                BmpResult::Truncated, false},
        Hostile{"WidestAt1", 1, 8, [](Bytes& f) { set32(f, offWidth, largest); },
                BmpResult::Truncated, false},
        // Its top rows would be stored last, some 2^31 rows on.
        Hostile{"TallestBottomUp", 24, 8, [](Bytes& f) { set32(f, offHeight, largest); },
                BmpResult::Truncated, false},
        // Its top rows come first, and all eight are there.
        Hostile{"TallestTopDown", 24, -8, [](Bytes& f) { set32(f, offHeight, -largest); },
                BmpResult::Truncated, true},
        Hostile{"WidestAndTallest", 32, 8,
                [](Bytes& f) {
                  set32(f, offWidth, largest);
                  set32(f, offHeight, largest);
                },
                BmpResult::Truncated, false},
        Hostile{"WidestAndTallestTopDown", 32, -8,
                [](Bytes& f) {
                  set32(f, offWidth, largest);
                  set32(f, offHeight, -largest);
                },
                BmpResult::Truncated, false},
        Hostile{"MostColorsAt8", 8, 8, [](Bytes& f) { set32(f, offColorsUsed, 0xFFFFFFFF); },
                BmpResult::Ok, true},
        Hostile{"MostColorsAt1", 1, -8, [](Bytes& f) { set32(f, offColorsUsed, 0xFFFFFFFF); },
                BmpResult::Ok, true},
        Hostile{"FarthestOffset", 24, 8, [](Bytes& f) { set32(f, offOffset, 0xFFFFFFFF); },
                BmpResult::Truncated, false},
        Hostile{"OffsetAtTheEnd", 8, 8,
                [](Bytes& f) { set32(f, offOffset, static_cast<std::int64_t>(f.size())); },
                BmpResult::Truncated, false},
        Hostile{"OffsetPastTheEnd", 32, -8,
                [](Bytes& f) { set32(f, offOffset, static_cast<std::int64_t>(f.size() + 1)); },
                BmpResult::Truncated, false}),
    rowName<Hostile>);

TEST(BmpDecode, MostColorsClaimedWithAShortPaletteIsTruncated) {
  BmpFields fields = patternFields(8, 8, 8);
  fields.colorsUsed = 0xFFFFFFFF;
  fields.palette.resize(2);
  const Decoded decoded = decode(writeBmp(fields, patternRows(8, 8, 8)));
  EXPECT_EQ(decoded.result, BmpResult::Truncated);
  EXPECT_EQ(decoded.sprite, before());
}

TEST(BmpDecode, CutInTheRowsKeepsTheCompleteRowsRead) {
  // Bottom-up rows arrive from the bottom: three whole rows and part of a fourth.
  Bytes file = patternBmp(24, 8, 8);
  file.resize(headersSize + 3 * strideOf(8, 24) + 5);
  const Decoded decoded = decode(file);
  EXPECT_EQ(decoded.result, BmpResult::Truncated);
  EXPECT_EQ(decoded.sprite, expectedSprite(24, 8, 8, [](int y) { return y >= 5; }));

  file = patternBmp(24, 8, -8);
  file.resize(headersSize + 3 * strideOf(8, 24) + 5);
  EXPECT_EQ(decode(file).sprite, expectedSprite(24, 8, -8, [](int y) { return y < 3; }));
}

TEST(BmpDecode, EveryPrefixKeepsExactlyTheCompleteRows) {
  for (const int bitsPerPixel : allDepths) {
    for (const int height : {8, -8}) {
      const Bytes file = patternBmp(bitsPerPixel, 8, height);
      const std::size_t pixelStart = headersSize + 4 * fullPalette(bitsPerPixel).size();
      const std::size_t stride = strideOf(8, bitsPerPixel);
      for (std::size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(testing::Message() << bitsPerPixel << " bpp, height " << height << ", "
                                        << length << " of " << file.size() << " bytes");
        // A buffer of exactly that length, so that the sanitizer sees any read past its end.
        const Decoded decoded =
            decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        const std::size_t rowsRead = length < pixelStart ? 0 : (length - pixelStart) / stride;
        const auto kept = [&](int y) {
          const auto stored = static_cast<std::size_t>(height > 0 ? 7 - y : y);
          return stored < rowsRead;
        };
        const BmpResult expected = length == file.size()  ? BmpResult::Ok
                                   : length < headersSize ? BmpResult::NotBmp
                                                          : BmpResult::Truncated;
        ASSERT_EQ(decoded.result, expected);
        ASSERT_EQ(decoded.sprite, expectedSprite(bitsPerPixel, 8, height, kept));
      }
    }
  }
}

// Files reach the decoder through the platform's reader, as in the game.
class BmpFile : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir = freshTemporaryDirectory("snake_bmp_");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(dir / "Futter.bmp", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir, ignored);
  }

  std::string write(std::span<const std::uint8_t> bytes) {
    const std::filesystem::path path = dir / "Futter.bmp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  static Decoded load(const std::string& path) {
    Sprite sprite = before();
    const BmpResult result = readBmpFile(path, sprite);
    return {result, sprite};
  }

  std::filesystem::path dir;
};

TEST_F(BmpFile, ReadsAFile) {
  const Decoded decoded = load(write(patternBmp(4, 5, -8)));
  EXPECT_EQ(decoded.result, BmpResult::Ok);
  EXPECT_EQ(decoded.sprite, expectedSprite(4, 5, -8));
}

TEST_F(BmpFile, PathsThatHoldNoPictureLeaveTheSpriteUnchanged) {
  std::filesystem::create_directory(dir / "Bonus.bmp");
  for (const auto* name : {"Missing.bmp", "Bonus.bmp"}) {
    SCOPED_TRACE(name);
    const Decoded decoded = load((dir / name).string());
    EXPECT_EQ(decoded.result, BmpResult::CannotOpen);
    EXPECT_EQ(decoded.sprite, before());
  }
  // A device opens at once but holds no file to read.
#if defined(_WIN32)
  const Decoded device = load("NUL");
#else
  const Decoded device = load("/dev/null");
#endif
  EXPECT_EQ(device.result, BmpResult::CannotOpen);
  EXPECT_EQ(device.sprite, before());
  const Decoded empty = load(write({}));
  EXPECT_EQ(empty.result, BmpResult::NotBmp);
  EXPECT_EQ(empty.sprite, before());
}

TEST_F(BmpFile, LoadBmpSaysWhetherTheWholePictureWasRead) {
  Bytes file = patternBmp(24, 8, -8);
  Sprite sprite = before();
  EXPECT_TRUE(loadBmp(write(file), sprite));
  EXPECT_EQ(sprite, expectedSprite(24, 8, -8));

  file.resize(headersSize + 3 * strideOf(8, 24));
  sprite = before();
  EXPECT_FALSE(loadBmp(write(file), sprite));
  EXPECT_EQ(sprite, expectedSprite(24, 8, -8, [](int y) { return y < 3; }));

  EXPECT_FALSE(loadBmp((dir / "Missing.bmp").string(), sprite));
}

TEST_F(BmpFile, UnreadableFileLeavesTheSpriteUnchanged) {
  const std::string path = write(patternBmp(24, 8, 8));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  if (std::ifstream(path)) {
    GTEST_SKIP() << "this user reads files without read permission";
  }
  const Decoded decoded = load(path);
  EXPECT_EQ(decoded.result, BmpResult::CannotOpen);
  EXPECT_EQ(decoded.sprite, before());
}

TEST_F(BmpFile, ReadsNoFurtherThanTheCap) {
  // A bottom-up picture stores its top rows last; here they lie past the first 64 KiB.
  constexpr int height = 4'000;
  static_assert(std::size_t{height} * 24 > bmpFileReadCap);
  const Decoded decoded = load(write(patternBmp(24, 8, height)));
  EXPECT_EQ(decoded.result, BmpResult::Truncated);
  EXPECT_EQ(decoded.sprite, before());

  // The same rows stored first are read.
  const Decoded topDown = load(write(patternBmp(24, 8, -height)));
  EXPECT_EQ(topDown.result, BmpResult::Truncated);
  EXPECT_EQ(topDown.sprite, expectedSprite(24, 8, -8));
}

TEST_F(BmpFile, AFileOf64KiBIsReadWholeAndOneByteMoreLosesTheSpritesTopRow) {
  // A bottom-up picture stores the sprite's rows last, so they end where the file does; the gap
  // before its pixels puts that end at the cap and one byte past it.
  constexpr std::size_t capBytes = 65'536;
  constexpr int height = 2'728;
  const Bytes pixels = patternRows(24, 8, height);
  const struct {
    std::size_t fileSize;
    BmpResult result;
    Sprite sprite;
  } cases[] = {
      {capBytes, BmpResult::Ok, expectedSprite(24, 8, height)},
      {capBytes + 1, BmpResult::Truncated,
       expectedSprite(24, 8, height, [](int y) { return y > 0; })},
  };
  for (const auto& c : cases) {
    BmpFields fields = patternFields(24, 8, height);
    fields.pixelOffset = static_cast<std::uint32_t>(c.fileSize - pixels.size());
    const Bytes file = writeBmp(fields, pixels);
    ASSERT_EQ(file.size(), c.fileSize);
    const Decoded decoded = load(write(file));
    EXPECT_EQ(decoded.result, c.result) << c.fileSize;
    EXPECT_EQ(decoded.sprite, c.sprite) << c.fileSize;
  }
}

}  // namespace
