// The desktop window in this process, on SDL's dummy video driver: it has a window surface, so
// the pixels that reach the window can be read back, and events can be pushed as the display
// would send them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "key_queue.h"
#include "screen_model.h"
#include "sdl_platform.h"
#include "sdl_window.h"
#include "testing.h"

namespace {

void resetScreenAndKeys() {
  {
    const std::lock_guard lock(theScreen().mutex());
    theScreen().reset();
  }
  resetKeyQueue();
}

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
    ASSERT_EQ(window.create("snake", "snake"), "");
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
}

// The whole platform, with its window thread: keys pushed from another thread wake the game,
// and a drawing wakes the window, which shows it.
TEST(SdlPlatform, RunsTheWindowOnAThreadOfItsOwn) {
  resetScreenAndKeys();
  SdlPlatform platform("/opt/games/snake");
  installPlatform(platform);
  openScreen(400, 400, 32, 1, false);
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

}  // namespace
