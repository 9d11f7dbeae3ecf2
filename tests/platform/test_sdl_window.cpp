// The desktop window in this process, on SDL's dummy video driver: it has a window surface, so
// the pixels that reach the window can be read back, and events can be pushed as the display
// would send them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>

#include "environment.h"
#endif

#include "font.h"
#include "key_queue.h"
#include "margin_caption.h"
#include "running_platform.h"
#include "screen_model.h"
#include "sdl_platform.h"
#include "sdl_window.h"
#include "testing.h"

namespace {

// The one window SDL has open.
SDL_Window* openSdlWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) {
      return window;
    }
  }
  return nullptr;
}

Uint32 surfacePixel(SDL_Window* window, int x, int y) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + x * surface->format->BytesPerPixel, sizeof value);
  Uint8 red = 0;
  Uint8 green = 0;
  Uint8 blue = 0;
  SDL_GetRGB(value, surface->format, &red, &green, &blue);
  return static_cast<Uint32>(red) << 16 | static_cast<Uint32>(green) << 8 | blue;
}

void pushKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

class SdlWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    resetScreenAndKeys();
    const Outcome created = window.create("snake", "snake");
    ASSERT_TRUE(created) << created.reason();
    sdl = openSdlWindow();
    ASSERT_NE(sdl, nullptr);
    theScreen().refreshPass(window);  // the fresh black screen, whole
  }
  void TearDown() override { window.destroy(); }

  SdlWindow window;
  SDL_Window* sdl = nullptr;
};

TEST_F(SdlWindowTest, OpensA400By400WindowCaptionedAsAsked) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 400);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "snake");
  setCaption("13 Punkte    Laenge = 2");
  theScreen().refreshPass(window);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "13 Punkte    Laenge = 2");
}

TEST_F(SdlWindowTest, KeyPressesAndCloseRequestsBecomeTheGamesKeys) {
  pushKey(SDLK_UP, SDL_SCANCODE_UP);
  pushKey(SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, 1);       // auto-repeat queues the key again
  pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen, not a key
  pushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  pushKey(SDLK_F1, SDL_SCANCODE_F1);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(sdl);
  SDL_PushEvent(&close);
  theScreen().refreshPass(window);
  for (const Key expected : {Key::Up, Key::Up, Key::F1, Key::Close, Key::None}) {
    EXPECT_EQ(readKey(), expected);
  }
}

// A finger on the window's touch screen, at a fraction of the window's width and height.
void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  SDL_PushEvent(&event);
}

TEST_F(SdlWindowTest, ATapOnTheBoardIsF1AndASwipeOfACellAnArrow) {
  pushFinger(SDL_FINGERDOWN, 1, 0.5F, 0.5F);
  pushFinger(SDL_FINGERUP, 1, 0.5F, 0.5F);
  // 16 pixels of the 400 is a swipe at the window's own size; the finger goes on to a second.
  pushFinger(SDL_FINGERDOWN, 2, 0.5F, 0.5F);
  pushFinger(SDL_FINGERMOTION, 2, 0.5F, 0.53F);
  pushFinger(SDL_FINGERMOTION, 2, 0.5F, 0.54F);
  pushFinger(SDL_FINGERMOTION, 2, 0.45F, 0.54F);
  pushFinger(SDL_FINGERUP, 2, 0.45F, 0.54F);
  theScreen().refreshPass(window);
  for (const Key expected : {Key::F1, Key::Down, Key::Left, Key::None}) {
    EXPECT_EQ(readKey(), expected);
  }
}

TEST_F(SdlWindowTest, DrawnRowsReachTheSurfaceAndUnchangedOnesAreNotUploaded) {
  {
    const std::lock_guard lock(theScreen().mutex());
    theScreen().fillBox(16, 24, 23, 31, 0x12ab34);
  }
  // A mark of our own on the surface, in a row the screen leaves alone: a pass that uploaded that
  // row would paint it over.
  SDL_Surface* surface = SDL_GetWindowSurface(sdl);
  const SDL_Rect mark{100, 200, 1, 1};
  SDL_FillRect(surface, &mark, SDL_MapRGB(surface->format, 0xff, 0xff, 0xff));
  EXPECT_TRUE(theScreen().refreshPass(window));
  EXPECT_EQ(surfacePixel(sdl, 16, 24), 0x12ab34u);
  EXPECT_EQ(surfacePixel(sdl, 23, 31), 0x12ab34u);
  EXPECT_EQ(surfacePixel(sdl, 24, 31), 0u);
  EXPECT_EQ(surfacePixel(sdl, 100, 200), 0xffffffu);
  EXPECT_FALSE(theScreen().refreshPass(window));
  EXPECT_EQ(surfacePixel(sdl, 100, 200), 0xffffffu);

  // A change of a single row, alone and as the last row of the picture.
  for (const int row : {50, 399}) {
    {
      const std::lock_guard lock(theScreen().mutex());
      theScreen().fillBox(0, row, 399, row, 0x345678);
    }
    EXPECT_TRUE(theScreen().refreshPass(window)) << row;
    EXPECT_EQ(surfacePixel(sdl, 0, row), 0x345678u) << row;
    EXPECT_EQ(surfacePixel(sdl, 399, row), 0x345678u) << row;
  }
}

TEST_F(SdlWindowTest, AltEnterSwitchesOncePerPressAndPairsCancelOut) {
  struct Case {
    const char* what;
    int presses;
    Uint8 repeat;
    bool switches;
  };
  // A switch lays the surface out anew, which asks for another pass to show the picture again.
  for (const Case c : {Case{"one press", 1, 0, true}, Case{"two presses in one pass", 2, 0, false},
                       Case{"three presses in one pass", 3, 0, true},
                       Case{"auto-repeat of a held Alt+Enter", 1, 1, false}}) {
    theScreen().refreshPass(window);  // whatever the last case left to show
    for (int i = 0; i < c.presses; ++i) {
      pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, c.repeat);
    }
    theScreen().refreshPass(window);
    EXPECT_EQ(window.needsAnotherPass(), c.switches) << c.what;
    EXPECT_EQ(readKey(), Key::None) << c.what;
  }
}

TEST_F(SdlWindowTest, TheManagerLeavingFullScreenIsFollowedOnceTheWindowFilledTheDisplay) {
  const auto inFullScreen = [this] {
    return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  };
  const auto managerReportsSize = [this](int width, int height) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.windowID = SDL_GetWindowID(sdl);
    event.window.data1 = width;
    event.window.data2 = height;
    SDL_PushEvent(&event);
    theScreen().refreshPass(window);
  };
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  // Twice: what the first time learnt must not carry over into the second.
  for (int round = 1; round <= 2; ++round) {
    // Where a manager puts a full-screen window, so that the switch counts as answered.
    SDL_SetWindowPosition(sdl, 0, 0);
    pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    theScreen().refreshPass(window);
    ASSERT_TRUE(inFullScreen()) << round;
    // The sizes this driver reports at once stand for a manager that has not answered yet.
    SDL_FlushEvent(SDL_WINDOWEVENT);
    // The window's old size, reported on the way in (as under Wine), is the switch under way.
    managerReportsSize(400, 400);
    EXPECT_TRUE(inFullScreen()) << round;
    managerReportsSize(display.w, display.h);
    EXPECT_TRUE(inFullScreen()) << round;
    // Once it filled the display, a window's size from the manager means it left full screen.
    managerReportsSize(400, 400);
    EXPECT_FALSE(inFullScreen()) << round;
    SDL_FlushEvent(SDL_WINDOWEVENT);
  }
}

TEST_F(SdlWindowTest, ASurfaceSmallerThanThePictureGetsItsTopLeftPart) {
  SDL_SetWindowSize(sdl, 300, 200);
  theScreen().refreshPass(window);  // lays the new surface out
  {
    const std::lock_guard lock(theScreen().mutex());
    theScreen().fillBox(0, 0, 399, 399, 0x2040a0);
  }
  theScreen().refreshPass(window);
  SDL_Surface* surface = SDL_GetWindowSurface(sdl);
  ASSERT_EQ(surface->w, 300);
  ASSERT_EQ(surface->h, 200);
  EXPECT_EQ(surfacePixel(sdl, 0, 0), 0x2040a0u);
  EXPECT_EQ(surfacePixel(sdl, 299, 199), 0x2040a0u);
}

// Polls the window's surface under the screen lock, which every write to it is done under.
bool showsWithin(std::chrono::milliseconds deadline, int x, int y, Uint32 color) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    {
      const std::lock_guard lock(theScreen().mutex());
      if (surfacePixel(openSdlWindow(), x, y) == color) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Whether the surface's pixel is white, and whether the placed caption's glyphs light it.
bool isWhite(const SDL_Surface* surface, int x, int y) {
  const auto* row =
      static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
  return (reinterpret_cast<const Uint32*>(row)[x] & 0xFFFFFFu) == 0xFFFFFFu;
}

bool litByCaption(const CaptionPlacement& placement, int x, int y) {
  const int glyph = spriteSize * placement.factor;
  for (const CaptionLine& line : placement.lines) {
    const int column = (x - line.x) / glyph;
    if (y < line.y || y >= line.y + glyph || x < line.x ||
        column >= static_cast<int>(line.text.size())) {
      continue;
    }
    const Glyph& shape = glyphFor(line.text[static_cast<std::size_t>(column)]);
    const int gx = (x - line.x) % glyph / placement.factor;
    const int gy = (y - line.y) / placement.factor;
    return (shape[static_cast<std::size_t>(gy)] & (0x80u >> gx)) != 0;
  }
  return false;
}

// The first x, y where the white pixels differ from the caption's glyphs as placed; empty if none.
std::string captionDifference(const SDL_Surface* surface, const CaptionPlacement& placement) {
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      if (isWhite(surface, x, y) != litByCaption(placement, x, y)) {
        return std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return "";
}

TEST(MarginCaption, DrawsTheGlyphsOnceAndErasesThemForANewCaption) {
  constexpr int width = 1280;
  constexpr int height = 800;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(surface, nullptr);
  const PictureLayout layout = pictureLayout(width, height);
  const std::string game = "0 Punkte    Laenge = 1";
  MarginCaption caption;
  std::vector<SDL_Rect> changed;
  caption.show(surface, layout, game, changed);
  EXPECT_EQ(changed.size(), 2U);  // the two lines beside the picture
  EXPECT_EQ(captionDifference(surface, placeCaption(layout, width, height, game)), "");
  // The same caption again costs nothing: a pass sets it with every change of score.
  changed.clear();
  caption.show(surface, layout, game, changed);
  EXPECT_TRUE(changed.empty());
  // A new one takes the old one's place, and only its own glyphs are left.
  caption.show(surface, layout, "snake", changed);
  EXPECT_EQ(changed.size(), 3U);
  EXPECT_EQ(captionDifference(surface, placeCaption(layout, width, height, "snake")), "");
  SDL_FreeSurface(surface);
}

// The whole platform, with its window thread: keys pushed from another thread wake the game,
// and a drawing wakes the window, which shows it.
TEST_F(RunningSdlPlatform, RunsTheWindowOnAThreadOfItsOwn) {
  EXPECT_EQ(platform.programName(), "snake");
  pushKey(SDLK_DOWN, SDL_SCANCODE_DOWN);
  EXPECT_EQ(waitForKey(), Key::Down);
  fillBox(0, 0, 7, 7, 0x00ff00);
  pushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  // The Escape was pumped in a pass after the drawing woke the thread, or in its own.
  EXPECT_EQ(waitForKey(), Key::Escape);
  platform.closeWindow();
  EXPECT_EQ(openSdlWindow(), nullptr);
}

// Well within the window thread's idle bound.
constexpr auto prompt = std::chrono::seconds(10);

// Anything that fails to wake the window thread shows only after its idle bound. Each step
// starts just after a pass.
TEST_F(RunningSdlPlatform, DrawingsAndANewSurfaceShowWithoutWaitingForTheIdleTimeout) {
  pushKey(SDLK_DOWN, SDL_SCANCODE_DOWN);
  EXPECT_EQ(waitForKey(), Key::Down);
  for (const Color color : {0x00ff00u, 0x0000ffu}) {
    fillBox(0, 0, 7, 7, color);
    EXPECT_TRUE(showsWithin(prompt, 0, 0, color)) << std::hex << color;
  }
  // A size change lays out a new, black surface in the pass that sees it; the picture follows.
  {
    const std::lock_guard lock(theScreen().mutex());
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = screenWidth;
    resized.window.data2 = screenHeight;
    SDL_PushEvent(&resized);
    pushKey(SDLK_UP, SDL_SCANCODE_UP);
  }
  EXPECT_EQ(waitForKey(), Key::Up);
  EXPECT_TRUE(showsWithin(prompt, 0, 0, 0x0000ffu));
  platform.closeWindow();
}

// Between passes the thread waits on SDL's events, with nothing to do: neither the wait nor the
// end of the program may be a loop that spins or one that sits out the idle timeout.
TEST_F(RunningSdlPlatform, TheWindowThreadSleepsWhenIdleAndEndsAtOnce) {
  pushKey(SDLK_DOWN, SDL_SCANCODE_DOWN);
  EXPECT_EQ(waitForKey(), Key::Down);  // a pass has run; the thread waits for the next event
#if !defined(_WIN32)
  // The process's processor time, both threads, over a key wait that runs to its bound of a
  // second; Windows' clock counts the time on the wall instead.
  const std::clock_t before = std::clock();
  platform.waitForKeyQueued();
  EXPECT_LT(std::clock() - before, CLOCKS_PER_SEC / 5) << "a thread kept busy while idle";
#endif
  const auto closing = std::chrono::steady_clock::now();
  platform.closeWindow();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, prompt) << "closing sat out the idle wait";
  EXPECT_EQ(openSdlWindow(), nullptr);
}

// A close that comes while a pass is under way: the pass may take the close's wake along with the
// events that started it, and the thread must still end at once, not after its idle bound. The
// screen lock holds the pass back until the close has asked.
TEST_F(RunningSdlPlatform, AClosingDuringAPassEndsTheThreadAtOnce) {
  std::future<void> closed;
  {
    const std::lock_guard lock(theScreen().mutex());
    pushKey(SDLK_DOWN, SDL_SCANCODE_DOWN);
    // Time for the key to wake the thread into a pass that waits for the lock; on sound code the
    // test passes without it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    closed = std::async(std::launch::async, [this] { platform.closeWindow(); });
    const auto end = std::chrono::steady_clock::now() + prompt;
    while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) < 2 &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(closed.wait_for(prompt), std::future_status::ready) << "closing sat out the idle wait";
}

// SDL has a fixed number of event types for programs, and none comes back: with none left for its
// wakes, the window would show each drawing only after its idle bound. In a process of its own.
TEST(SdlPlatformDeathTest, NoEventTypeLeftForTheWakesIsSaidAndTheWindowDoesNotOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        while (SDL_RegisterEvents(1) != static_cast<Uint32>(-1)) {
        }
        SdlPlatform platform("/opt/games/snake");
        const Outcome opened = platform.openWindow("snake");
        std::fputs(opened.reason().c_str(), stderr);
        std::_Exit(opened ? 0 : 1);
      },
      testing::ExitedWithCode(1), "^SDL has no event type left for waking the window$");
}

TEST(SdlPlatform, KnowsItsDirectoryAndNameWithoutSeparatorOrExtension) {
  SdlPlatform platform("/opt/games/snake.bin");
  EXPECT_EQ(platform.programName(), "snake");
  // Started with an empty name, or with none at all, it goes by the game's.
  EXPECT_EQ(SdlPlatform("").programName(), "snake");
  EXPECT_EQ(SdlPlatform(nullptr).programName(), "snake");
  const std::optional<std::string> directory = platform.executableDirectory();
  ASSERT_TRUE(directory.has_value());
  ASSERT_FALSE(directory->empty());
  EXPECT_NE(directory->back(), '/');
  EXPECT_NE(directory->back(), '\\');
  EXPECT_TRUE(std::filesystem::is_directory(*directory)) << *directory;
}

#if !defined(_WIN32)
TEST(SdlPlatform, ACommandFoundThroughThePathIsNamedAfterTheFileItLinksTo) {
  // As the installed command is: a link in a directory of PATH, started by its name alone.
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("snake_path_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "empty");
  fs::create_directories(root / "games");
  std::ofstream(root / "games" / "snake") << "a program";
  fs::create_symlink("snake", root / "games" / "snake-sdl");
  const std::string path = (root / "missing").string() + ":" + (root / "empty").string() + ":" +
                           (root / "games").string();
  {
    const ScopedVariable searchPath("PATH", path.c_str());
    EXPECT_EQ(SdlPlatform("snake-sdl").programName(), "snake");
    EXPECT_EQ(SdlPlatform("not-on-the-path").programName(), "not-on-the-path");
  }
  fs::remove_all(root);
}
#endif

TEST(SdlPlatform, WaitingForAKeyBlocksInsteadOfSpinning) {
  resetScreenAndKeys();
  SdlPlatform platform("/opt/games/snake");
  const auto start = std::chrono::steady_clock::now();
  platform.waitForKeyQueued();  // no key comes: the wait runs to its bound
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  queueKey(Key::Up);
  const auto queued = std::chrono::steady_clock::now();
  platform.waitForKeyQueued();
  EXPECT_LT(std::chrono::steady_clock::now() - queued, std::chrono::milliseconds(500));
}

}  // namespace
