#pragma once
// The screen, keyboard, clock and random services: everything the game may call.
// All of them are called from the game's one thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Red, green and blue in the low three bytes; the top byte is never shown.
using Color = std::uint32_t;

constexpr Color black = 0;
// The fill of an image made without a colour, and so of a sprite whose file did not load.
constexpr Color keyColor = 0xFFFF00FFu;

constexpr int screenWidth = 400;
constexpr int screenHeight = 400;
constexpr int spriteSize = 8;

// An 8 x 8 picture, row by row from the top; a value that copies and compares.
struct Sprite {
  std::array<Color, std::size_t{spriteSize} * spriteSize> pixels{};

  Color at(int x, int y) const { return pixels[index(x, y)]; }
  Color& at(int x, int y) { return pixels[index(x, y)]; }
  bool operator==(const Sprite&) const = default;

 private:
  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>(y) * spriteSize + static_cast<std::size_t>(x);
  }
};

enum class Key { None, Up, Down, Left, Right, F1, Escape, Enter, Close, Other };
enum class DrawMode { Copy, Xor };

// Opens the 400 x 400 window with the executable's name as caption and a black screen. A window
// that cannot be opened ends the program with status 1 and one line on standard error naming the
// cause, so the game never waits for keys that cannot come.
bool openScreen(int width, int height, int bitsPerPixel, int pages, bool fullScreen);

void clearScreen();
// Keeps the first 127 characters.
void setCaption(std::string_view text);
// Paints each character's whole 8 x 8 cell white on black, the first at row and column (from 1);
// then the cursor goes to column 1 of the next row. Cells off the screen are skipped.
void printAt(int row, int column, std::string_view text);

// While the game holds the lock nothing drawn shows and the window handles no events; drawing
// outside it takes the lock for the one call. Taking a held lock, or releasing a free one, does
// nothing.
void lockScreen();
void unlockScreen();

// An 8 x 8 image filled with the key colour, or with the colour given.
Sprite createImage(int width, int height);
Sprite createImage(int width, int height, Color fill);

// The executable's directory, without the trailing separator; empty if it has none.
std::string exeDirectory();

// Top-left pixel at (x, y); parts off the screen are skipped. Copy writes every pixel, the key
// colour too; Xor combines all 32 bits with the screen.
void drawImage(int x, int y, const Sprite& sprite, DrawMode mode);
// Every pixel between the two corners, both included, takes the colour; clipped to the screen.
void fillBox(int x1, int y1, int x2, int y2, Color color);
// Reads an uncompressed "BM" picture with a 40-byte info header at 1, 4, 8, 24 or 32 bits per
// pixel into the sprite's top-left corner. On a refused file the sprite is unchanged; a file
// whose data ends early keeps the whole rows read. Returns whether the whole picture was read.
// Reads nothing while the executable's directory, where the sprites lie, is unknown.
bool loadBmp(const std::string& path, Sprite& sprite);

// Removes and returns the oldest queued key, or None at once. Clears the key-pressed flag.
Key readKey();
// Waits for the next key and takes it: the same keys at the same moments as calling sleepMs(1)
// and readKey until a key comes, without waking a thousand times a second while nothing happens.
Key waitForKey();
// Returns once a key has been queued since the last readKey or wait, testing at once and then
// every 50 ms. Takes nothing from the queue.
void waitForKeyPress();
// Pauses; keys that arrive meanwhile are queued. A delay of 0 or less returns at once.
void sleepMs(std::int32_t milliseconds);
// Seconds since a fixed origin, with sub-millisecond resolution.
double secondsNow();
// Seeds the generator with the whole part of the value (modulo 2^32).
void reseed(double seed);
// The generator's next output divided by 2^32: in [0, 1), never 1.
double random01();
// "-" first when negative; no leading space or zeros.
std::string decimalText(std::int32_t value);
// Closes the window and ends the process with the status.
[[noreturn]] void endProgram(int status);
