// The services the game calls, on top of the screen model, the key queue and the platform.

#include "services.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <random>

#include "bmp_file.h"
#include "key_queue.h"
#include "platform.h"
#include "printable_text.h"
#include "screen_model.h"

namespace {

Platform* installed = nullptr;

std::mt19937& generator() {
  static std::mt19937 engine;
  return engine;
}

}  // namespace

std::string programNameFromPath(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    name = name.substr(0, dot);
  }
  return name.empty() ? fallbackProgramName : std::string(name);
}

void installPlatform(Platform& p) {
  installed = &p;
}

Platform& platform() {
  assert(installed != nullptr && "installPlatform must come first");
  return *installed;
}

bool openScreen(int /*width*/, int /*height*/, int /*bitsPerPixel*/, int /*pages*/,
                bool /*fullScreen*/) {
  const std::string caption = platform().programName();
  {
    const DrawLock lock;
    theScreen().reset();
    theScreen().setCaption(caption);
  }
  if (const Outcome opened = platform().openWindow(caption); !opened) {
    // The name comes from whoever started the program and may hold anything.
    platform().reportError(escapedText(caption) + ": cannot open the window: " + opened.reason());
    endProgram(1);
  }
  return true;
}

void clearScreen() {
  const DrawLock lock;
  theScreen().clear();
}

void setCaption(std::string_view text) {
  const DrawLock lock;
  theScreen().setCaption(text);
}

void printAt(int row, int column, std::string_view text) {
  const DrawLock lock;
  theScreen().printText(row, column, text);
}

void lockScreen() {
  theScreen().lockForGame();
}

void unlockScreen() {
  // Everything drawn under the lock is already marked as changed, so the next refresh shows it.
  theScreen().unlockForGame();
}

Sprite createImage(int width, int height) {
  return createImage(width, height, keyColor);
}

Sprite createImage([[maybe_unused]] int width, [[maybe_unused]] int height, Color fill) {
  assert(width == spriteSize && height == spriteSize);
  Sprite sprite;
  sprite.pixels.fill(fill);
  return sprite;
}

std::string exeDirectory() {
  return platform().executableDirectory().value_or(std::string());
}

void drawImage(int x, int y, const Sprite& sprite, DrawMode mode) {
  const DrawLock lock;
  theScreen().drawSprite(x, y, sprite, mode);
}

void fillBox(int x1, int y1, int x2, int y2, Color color) {
  const DrawLock lock;
  theScreen().fillBox(x1, y1, x2, y2, color);
}

bool loadBmp(const std::string& path, Sprite& sprite) {
  // The game names its sprite files after exeDirectory. While the executable's directory is
  // unknown that is empty and the names would point into the root directory, so there are no
  // sprite files to read then.
  if (!platform().executableDirectory()) {
    return false;
  }
  return readBmpFile(path, sprite) == BmpResult::Ok;
}

Key readKey() {
  return takeKey();
}

Key waitForKey() {
  for (;;) {
    const Key key = takeKey();
    if (key != Key::None) {
      return key;
    }
    platform().waitForKeyQueued();
  }
}

void waitForKeyPress() {
  constexpr std::int32_t pollMs = 50;
  while (!takeKeyPressed()) {
    platform().sleepMs(pollMs);
  }
}

void sleepMs(std::int32_t milliseconds) {
  // A negative delay, which enough speed bonuses produce, means no pause at all.
  if (milliseconds > 0) {
    platform().sleepMs(milliseconds);
  }
}

double secondsNow() {
  return platform().secondsNow();
}

void reseed(double seed) {
  constexpr double wrap = 4294967296.0;
  double whole = std::isfinite(seed) ? std::fmod(std::trunc(seed), wrap) : 0.0;
  if (whole < 0) {
    whole += wrap;
  }
  generator().seed(static_cast<std::uint32_t>(whole));
}

double random01() {
  return static_cast<double>(generator()()) / 4294967296.0;
}

std::string decimalText(std::int32_t value) {
  return std::to_string(value);
}

void endProgram(int status) {
  // The window thread takes the screen lock on every pass; it must be free for it to finish.
  theScreen().unlockForGame();
  platform().closeWindow();
  platform().endProcess(status);
  // GCC does not carry [[noreturn]] through a virtual call.
  std::abort();
}
