// The only file that talks to SDL. One window thread does every video call and pumps the events,
// as SDL wants them on the thread that started video; the game's thread never calls SDL.

#include "platform_sdl.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

#include "key_queue.h"
#include "screen_model.h"

namespace {

constexpr int passIntervalMs = 10;

// SDL falls back to drivers that show nothing when no display is reachable; such a window only
// counts when the user asked for that driver by name.
bool isInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool userAskedForDriver(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver == asked;
}

// Without a runtime directory no Wayland display can be reached, and the Wayland library says
// so on standard error when SDL probes it; asking for X11 alone keeps our one line the only one.
void skipUnreachableWayland() {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("XDG_RUNTIME_DIR") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
}

std::optional<Key> translateArrow(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  const bool numLock = (mod & KMOD_NUM) != 0;
  switch (sym) {
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    default:
      break;
  }
  // With NumLock on the keypad types digits, which are just other keys.
  if (!numLock) {
    switch (scancode) {
      case SDL_SCANCODE_KP_8:
        return Key::Up;
      case SDL_SCANCODE_KP_2:
        return Key::Down;
      case SDL_SCANCODE_KP_4:
        return Key::Left;
      case SDL_SCANCODE_KP_6:
        return Key::Right;
      default:
        break;
    }
  }
  return std::nullopt;
}

bool isModifierOrLock(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_F10:
      return true;
    default:
      return false;
  }
}

class SdlWindow final : public Platform, private RefreshTarget {
 public:
  bool openWindow(const std::string& caption, std::string& error) override {
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    stop_ = false;
    thread_ = std::thread([this, caption, &opened] { run(caption, opened); });
    error = result.get();
    if (!error.empty()) {
      thread_.join();
      return false;
    }
    return true;
  }

  void closeWindow() override {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
  }

  double secondsNow() override {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void sleepMs(std::int32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  void waitForKeyQueued() override {
    // The timeout only bounds a wait; a queued key wakes it at once.
    constexpr int longestWaitMs = 1000;
    waitUntilKeyQueued(longestWaitMs);
  }

  std::string executablePath() override {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
  }

  [[noreturn]] void endProcess(int status) override { std::exit(status); }

 private:
  void run(const std::string& caption, std::promise<std::string>& opened) {
    std::string error = createWindow(caption);
    const bool ok = error.empty();
    opened.set_value(std::move(error));
    if (!ok) {
      SDL_Quit();
      return;
    }
    while (!stop_) {
      theScreen().refreshPass(*this, true);
      // A plain sleep, then one read of the display's events per pass: waiting in SDL for events
      // instead reads the display several times per wake and costs half as much again while
      // idle. A pass with nothing changed uploads and presents nothing.
      std::this_thread::sleep_for(std::chrono::milliseconds(passIntervalMs));
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  std::string createWindow(const std::string& caption) {
    // The window surface without a renderer: SDL's default renderer would load a software OpenGL
    // here, with tens of megabytes and threads for a 400 x 400 picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Ctrl+C and kill end the program as usual instead of turning into window close requests.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    skipUnreachableWayland();
    const char* display = std::getenv("DISPLAY");
    const std::string displayName = display != nullptr ? display : "";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return "no display to show it on (DISPLAY=" + displayName + "): " + SDL_GetError();
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (isInvisibleDriver(driver) && !userAskedForDriver(driver))) {
      return "no display to show it on (DISPLAY=" + displayName +
             "): SDL fell back to the invisible \"" + (driver != nullptr ? driver : "?") +
             "\" video driver";
    }
    window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               screenWidth, screenHeight, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
      return std::string("SDL could not create the window: ") + SDL_GetError();
    }
    pendingRects_.reserve(screenHeight);
    if (SDL_GetWindowSurface(window_) == nullptr) {
      return std::string("SDL gave the window no surface: ") + SDL_GetError();
    }
    return {};
  }

  void uploadRows(int firstRow, int rowCount, const Color* pixels) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      return;
    }
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && SDL_LockSurface(surface) != 0) {
      return;
    }
    auto* target = static_cast<Uint8*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(firstRow) * surface->pitch;
    // The top byte of a colour is never shown, so the screen is plain XRGB.
    SDL_ConvertPixels(screenWidth, rowCount, SDL_PIXELFORMAT_RGB888, pixels,
                      screenWidth * static_cast<int>(sizeof(Color)), surface->format->format,
                      target, surface->pitch);
    if (mustLock) {
      SDL_UnlockSurface(surface);
    }
    pendingRects_.push_back(SDL_Rect{0, firstRow, screenWidth, rowCount});
  }

  void present() override {
    if (!pendingRects_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, pendingRects_.data(),
                                   static_cast<int>(pendingRects_.size()));
      pendingRects_.clear();
    }
  }

  void applyCaption(const std::string& caption) override {
    SDL_SetWindowTitle(window_, caption.c_str());
  }

  void handleEvents() override {
    SDL_Event event;
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      handleEvent(event);
    }
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        // Auto-repeat arrives as further presses and queues the key again.
        if (const std::optional<Key> key = translateKey(
                event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod)) {
          queueKey(*key);
        }
        break;
      case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
      default:
        break;
    }
  }

  void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        // Closing is the game's decision: the request only queues a key.
        queueKey(Key::Close);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // The surface still holds the whole picture; it only has to be shown again.
        SDL_UpdateWindowSurface(window_);
        break;
      default:
        break;
    }
  }

  std::thread thread_;
  std::atomic<bool> stop_ = false;
  SDL_Window* window_ = nullptr;  // touched only by the window thread
  std::vector<SDL_Rect> pendingRects_;
};

}  // namespace

std::optional<Key> translateKey(std::int32_t sym, int scancode, std::uint16_t mod) {
  if ((mod & KMOD_ALT) != 0 || isModifierOrLock(sym)) {
    return std::nullopt;
  }
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if (const std::optional<Key> arrow =
          translateArrow(sym, static_cast<SDL_Scancode>(scancode), mod)) {
    return ctrl ? Key::Other : *arrow;
  }
  switch (sym) {
    case SDLK_F1:
      return shift || ctrl ? Key::Other : Key::F1;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    default:
      return Key::Other;
  }
}

Platform& sdlPlatform() {
  static SdlWindow window;
  return window;
}
