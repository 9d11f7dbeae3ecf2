// The desktop platform as a home of the contract, on whichever video driver SDL_VIDEODRIVER
// names: presses are SDL events pushed from a thread of their own, as the display's would come,
// and what the window shows is read from every call that presents its surface or its renderer.
// Those calls are wrapped at link time (-Wl,--wrap), so the game's own code stays as it ships.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "contract.h"
#include "key_queue.h"
#include "screen_model.h"
#include "sdl_platform.h"

namespace {

// The last picture presented, as 0x00RRGGBB pixels, and how many there were.
struct Presented {
  std::mutex mutex;
  int count = 0;
  int width = 0;
  std::vector<Uint32> pixels;
};

Presented& presented() {
  static Presented instance;
  return instance;
}

void record(int width, std::vector<Uint32> pixels) {
  Presented& p = presented();
  const std::lock_guard lock(p.mutex);
  ++p.count;
  p.width = width;
  p.pixels = std::move(pixels);
}

// On the window's thread, at the moment it presents.
void recordPresent(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    return;
  }
  std::vector<Uint32> pixels(static_cast<std::size_t>(surface->w) *
                             static_cast<std::size_t>(surface->h));
  SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                    surface->pitch, SDL_PIXELFORMAT_RGB888, pixels.data(), surface->w * 4);
  record(surface->w, std::move(pixels));
}

// Where the window draws through a renderer of its own (Wayland): what it is about to present.
void recordRendererPresent(SDL_Renderer* renderer) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
    return;
  }
  std::vector<Uint32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) ==
      0) {
    record(width, std::move(pixels));
  }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): the linker's names.
extern "C" {
int __real_SDL_UpdateWindowSurface(SDL_Window* window);
int __real_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count);

int __wrap_SDL_UpdateWindowSurface(SDL_Window* window) {
  recordPresent(window);
  return __real_SDL_UpdateWindowSurface(window);
}

int __wrap_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  recordPresent(window);
  return __real_SDL_UpdateWindowSurfaceRects(window, rects, count);
}

void __real_SDL_RenderPresent(SDL_Renderer* renderer);

void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
  recordRendererPresent(renderer);
  __real_SDL_RenderPresent(renderer);
}
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace {

SDL_Event eventOf(Press press, Uint32 windowId) {
  struct KeyEvent {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
  };
  KeyEvent key{};
  switch (press) {
    case Press::Up:
      key = {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE};
      break;
    case Press::Down:
      key = {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE};
      break;
    case Press::Left:
      key = {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE};
      break;
    case Press::Right:
      key = {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE};
      break;
    case Press::Enter:
      key = {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE};
      break;
    case Press::Escape:
      key = {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE};
      break;
    case Press::F1:
      key = {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE};
      break;
    case Press::Shift:
      key = {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT};
      break;
    case Press::LetterA:
      key = {SDLK_a, SDL_SCANCODE_A, KMOD_NONE};
      break;
    case Press::Close: {
      // What the window manager's close button gives.
      SDL_Event close{};
      close.type = SDL_WINDOWEVENT;
      close.window.event = SDL_WINDOWEVENT_CLOSE;
      close.window.windowID = windowId;
      return close;
    }
  }
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = windowId;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key.sym;
  event.key.keysym.scancode = key.scancode;
  event.key.keysym.mod = key.mod;
  return event;
}

class SdlHome final : public ContractHome {
 public:
  SdlHome() {
    {
      const std::lock_guard lock(theScreen().mutex());
      theScreen().reset();
    }
    // Empty, with the key-pressed flag clear, as at the program's start.
    while (readKey() != Key::None) {
    }
    {
      Presented& p = presented();
      const std::lock_guard lock(p.mutex);
      p.width = 0;
      p.pixels.clear();
    }
    installPlatform(platform_);
    openScreen(screenWidth, screenHeight, 32, 1, false);
    // The window thread touches SDL's list of windows only under the screen lock once it runs.
    const std::lock_guard lock(theScreen().mutex());
    for (Uint32 id = 1; id < 1000 && window_ == nullptr; ++id) {
      window_ = SDL_GetWindowFromID(id);
    }
  }
  ~SdlHome() override {
    awaitPresses();
    platform_.closeWindow();
  }
  SdlHome(const SdlHome&) = delete;
  SdlHome& operator=(const SdlHome&) = delete;

  void schedule(const std::vector<TimedPress>& presses) override {
    awaitPresses();
    std::vector<TimedPress> inOrder = presses;
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](const TimedPress& a, const TimedPress& b) { return a.atMs < b.atMs; });
    const Uint32 windowId = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
    keyboard_ = std::thread([inOrder, windowId, start = std::chrono::steady_clock::now()] {
      for (const TimedPress& timed : inOrder) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(timed.atMs));
        SDL_Event event = eventOf(timed.press, windowId);
        SDL_PushEvent(&event);
      }
    });
  }
  void awaitPresses() override {
    if (keyboard_.joinable()) {
      keyboard_.join();
    }
  }
  bool canRequestClose() const override { return true; }

  Color shownPixel(int x, int y) override {
    Presented& p = presented();
    const std::lock_guard lock(p.mutex);
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                           static_cast<std::size_t>(x);
    return at < p.pixels.size() ? p.pixels[at] & 0xFFFFFFu : 0;
  }
  std::string shownCaption() override {
    // The window thread sets the title under the screen lock.
    const std::lock_guard lock(theScreen().mutex());
    return window_ != nullptr ? SDL_GetWindowTitle(window_) : "";
  }
  int presentCount() override {
    Presented& p = presented();
    const std::lock_guard lock(p.mutex);
    return p.count;
  }
  void windowTurnUnderLock(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

 private:
  SdlPlatform platform_{"/opt/games/snake"};
  SDL_Window* window_ = nullptr;
  std::thread keyboard_;
};

}  // namespace

std::unique_ptr<ContractHome> openContractHome() {
  return std::make_unique<SdlHome>();
}

namespace {

// A run on a driver other than the one asked for would check another home than the one it names,
// as a runtime that prefers another display might make it.
TEST(SdlHome, RunsOnTheVideoDriverAskedFor) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  ASSERT_NE(asked, nullptr) << "SDL_VIDEODRIVER names the driver of the home";
  const std::unique_ptr<ContractHome> home = openContractHome();
  const char* running = SDL_GetCurrentVideoDriver();
  ASSERT_NE(running, nullptr);
  EXPECT_STREQ(running, asked);
}

}  // namespace
