// The desktop's window, on SDL and on X beneath it where SDL leaves full screen undone. One
// window thread does every video call and pumps the events, as SDL wants them on the thread that
// started video; the game's thread never calls SDL. Between passes the window thread sleeps in
// poll() on the display's connection and on an eventfd through which the game's thread wakes it
// when something waits to be shown.

#include "platform_sdl.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "key_queue.h"
#include "key_translation.h"
#include "screen_model.h"

// Last: Xlib's macros would otherwise reach our own headers.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's None would stand for the game's Key::None below; the X code spells it 0.
#undef None
#endif

namespace {

// The window thread sleeps until an event or a drawing wakes it; the timeout only bounds the
// wait, so that SDL still gets to its periodic chores (keeping the screen saver off).
constexpr int idleWaitMs = 1000;
// A pass that itself left rows to show (a new layout after a size change) comes back this soon,
// and so does every pass where the display's connection cannot be watched.
constexpr int passIntervalMs = 10;

// Where the picture sits on the window's surface: in a window at the corner as it is, in full
// screen scaled by the largest whole factor that fits, each pixel a factor x factor block, and
// centred on black. A surface smaller than the picture shows its top-left part.
struct Layout {
  int factor = 1;
  int left = 0;
  int top = 0;
  int columns = screenWidth;  // of the picture's, the ones on the surface
  int rows = screenHeight;
};

Layout layoutFor(int surfaceWidth, int surfaceHeight) {
  Layout layout;
  layout.factor = std::max(1, std::min(surfaceWidth / screenWidth, surfaceHeight / screenHeight));
  layout.left = std::max(0, (surfaceWidth - screenWidth * layout.factor) / 2);
  layout.top = std::max(0, (surfaceHeight - screenHeight * layout.factor) / 2);
  layout.columns = std::min(screenWidth, (surfaceWidth - layout.left) / layout.factor);
  layout.rows = std::min(screenHeight, (surfaceHeight - layout.top) / layout.factor);
  return layout;
}

// Writes each of count pixels of bytesPerPixel bytes factor times side by side.
void widenRow(const Uint8* source, int count, int bytesPerPixel, int factor, Uint8* target) {
  if (bytesPerPixel == 4) {
    const auto* from = reinterpret_cast<const Uint32*>(source);
    auto* to = reinterpret_cast<Uint32*>(target);
    for (int x = 0; x < count; ++x) {
      to = std::fill_n(to, factor, from[x]);
    }
    return;
  }
  const auto size = static_cast<std::size_t>(bytesPerPixel);
  for (int x = 0; x < count; ++x, source += size) {
    for (int i = 0; i < factor; ++i, target += size) {
      std::memcpy(target, source, size);
    }
  }
}

#if defined(SDL_VIDEO_DRIVER_X11)
// X reports a request on a window that is gone as an error, which by default ends the program;
// the one question that may meet such a window is asked with this handler in place.
bool xRequestFailed = false;

int noteXError(Display* /*display*/, XErrorEvent* /*error*/) {
  xRequestFailed = true;
  return 0;
}

// Xlib ends the process when the display goes away under it; its own way runs the exit handlers
// on the window thread, which then finds the game's thread still running and aborts. One line
// and status 1 instead, as when no display could be opened at all.
int loseDisplay(Display* /*display*/) {
  static constexpr char message[] = "snake: lost the connection to the display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
  std::_Exit(1);
}

// The first value of a 32-bit property, or 0 when the window has none.
unsigned long firstValue(Display* display, ::Window window, Atom property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    if (actualType == type && format == 32 && count == 1) {
      value = *reinterpret_cast<unsigned long*>(data);
    }
  }
  if (data != nullptr) {
    XFree(data);
  }
  return value;
}

bool propertyListsAtom(Display* display, ::Window window, Atom property, Atom wanted) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  bool listed = false;
  constexpr long longestList = 1024;
  if (XGetWindowProperty(display, window, property, 0, longestList, False, XA_ATOM, &actualType,
                         &format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    if (actualType == XA_ATOM && format == 32) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      listed = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
  }
  if (data != nullptr) {
    XFree(data);
  }
  return listed;
}

// Whether a running window manager takes windows to full screen when asked. Without one, the
// request SDL sends goes unanswered: SDL then takes the window for display-sized while X keeps
// it at 400 x 400, so the window must be placed by hand. A manager that has gone leaves its
// properties behind; its check window, gone with it, tells.
bool managerDoesFullScreen(Display* display, ::Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window announced = firstValue(display, root, check, XA_WINDOW);
  if (announced == 0) {
    return false;
  }
  XSync(display, False);
  xRequestFailed = false;
  const auto previous = XSetErrorHandler(noteXError);
  const ::Window confirmed = firstValue(display, announced, check, XA_WINDOW);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (xRequestFailed || confirmed != announced) {
    return false;
  }
  return propertyListsAtom(display, root, XInternAtom(display, "_NET_SUPPORTED", False),
                           XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}
#endif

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
      signalWake();
      thread_.join();
    }
    if (wakeFd_ >= 0) {
      close(wakeFd_);
      wakeFd_ = -1;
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
      // A pass with nothing changed uploads and presents nothing; between passes the thread
      // sleeps until the display has an event for it or the game draws.
      waitForWork(std::exchange(relaidOut_, false) ? passIntervalMs : idleWaitMs);
    }
    theScreen().setChangeListener(nullptr);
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
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      return std::string("SDL gave the window no surface: ") + SDL_GetError();
    }
    // Every row of the fresh screen is marked already.
    layOut(surface);
    watchDisplay();
    theScreen().setChangeListener([] { static_cast<SdlWindow&>(sdlPlatform()).wake(); });
    return {};
  }

  void watchDisplay() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#if defined(SDL_VIDEO_DRIVER_X11)
    xDisplay_ = xWindow().display;
    if (xDisplay_ != nullptr) {
      XSetIOErrorHandler(loseDisplay);
    }
#endif
  }

  // One wake waiting at a time is enough: the pass it causes shows everything drawn until then.
  void wake() {
    if (!wakePending_.exchange(true)) {
      signalWake();
    }
  }

  void signalWake() const {
    if (wakeFd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    }
  }

  // Returns when the display has an event, the game has drawn, or the timeout has passed.
  void waitForWork(int timeoutMs) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
      return;
    }
    pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
#if defined(SDL_VIDEO_DRIVER_X11)
    if (xDisplay_ != nullptr) {
      // Events Xlib has already read would never make the connection readable again.
      if (XPending(xDisplay_) > 0) {
        return;
      }
      watched[1].fd = ConnectionNumber(xDisplay_);
    }
#endif
    if (watched[1].fd < 0 || wakeFd_ < 0) {
      timeoutMs = std::min(timeoutMs, passIntervalMs);
    }
    poll(watched, 2, timeoutMs);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = read(wakeFd_, &count, sizeof count);
  }

  void uploadRows(int firstRow, int rowCount, const Color* pixels) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // A surface not yet laid out gets the whole picture after this pass's events.
    if (surface == nullptr || surface != laidOut_ || surface->w != laidOutWidth_ ||
        surface->h != laidOutHeight_) {
      return;
    }
    rowCount = std::min(rowCount, layout_.rows - firstRow);
    if (rowCount <= 0) {
      return;
    }
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && SDL_LockSurface(surface) != 0) {
      return;
    }
    const Layout& at = layout_;
    const int bytesPerPixel = surface->format->BytesPerPixel;
    const std::ptrdiff_t pitch = surface->pitch;
    auto* target = static_cast<Uint8*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(at.top + firstRow * at.factor) * pitch +
                   static_cast<std::ptrdiff_t>(at.left) * bytesPerPixel;
    constexpr int sourcePitch = screenWidth * static_cast<int>(sizeof(Color));
    // The top byte of a colour is never shown, so the screen is plain XRGB.
    if (at.factor == 1) {
      SDL_ConvertPixels(at.columns, rowCount, SDL_PIXELFORMAT_RGB888, pixels, sourcePitch,
                        surface->format->format, target, surface->pitch);
    } else {
      // Each row is converted once, widened into the first of its factor lines, and that line
      // copied to the others.
      const auto lineBytes = static_cast<std::size_t>(at.columns) *
                             static_cast<std::size_t>(at.factor) *
                             static_cast<std::size_t>(bytesPerPixel);
      const bool sameFormat = surface->format->format == SDL_PIXELFORMAT_RGB888;
      rowBuffer_.resize(std::size_t{screenWidth} * static_cast<std::size_t>(bytesPerPixel));
      for (int row = 0; row < rowCount; ++row) {
        const Color* sourceRow = pixels + static_cast<std::ptrdiff_t>(row) * screenWidth;
        const Uint8* converted = reinterpret_cast<const Uint8*>(sourceRow);
        if (!sameFormat) {
          SDL_ConvertPixels(at.columns, 1, SDL_PIXELFORMAT_RGB888, sourceRow, sourcePitch,
                            surface->format->format, rowBuffer_.data(),
                            screenWidth * bytesPerPixel);
          converted = rowBuffer_.data();
        }
        widenRow(converted, at.columns, bytesPerPixel, at.factor, target);
        for (int line = 1; line < at.factor; ++line) {
          std::memcpy(target + line * pitch, target, lineBytes);
        }
        target += at.factor * pitch;
      }
    }
    if (mustLock) {
      SDL_UnlockSurface(surface);
    }
    pendingRects_.push_back(SDL_Rect{at.left, at.top + firstRow * at.factor, at.columns * at.factor,
                                     rowCount * at.factor});
  }

  void present() override {
    if (presentWhole_) {
      // A new surface is black around the picture, and all of it is yet to be shown.
      presentWhole_ = false;
      pendingRects_.clear();
      SDL_UpdateWindowSurface(window_);
    } else if (!pendingRects_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, pendingRects_.data(),
                                   static_cast<int>(pendingRects_.size()));
    }
    pendingRects_.clear();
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
    relayoutIfNeeded();
    // Cleared under the screen lock, after this pass took its rows and its wake events: whatever
    // is drawn from now on is not shown yet and must wake the thread again.
    wakePending_ = false;
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (isFullScreenToggle(event.key.keysym)) {
          // Held down, it would flip the window back and forth; Alt keeps it out of the queue.
          if (event.key.repeat == 0) {
            setFullScreen(!fullScreen_);
          }
          break;
        }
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
      case SDL_WINDOWEVENT_MAXIMIZED:
        // A window of fixed size has nothing to grow into but full screen. Its maximised state
        // is dropped at once: SDL would otherwise report the manager's full screen as a restore.
        SDL_RestoreWindow(window_);
        setFullScreen(true);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The old surface is gone with its picture.
        relayoutPending_ = true;
        followManagerOutOfFullScreen();
        break;
      default:
        break;
    }
  }

  static bool isFullScreenToggle(const SDL_Keysym& key) {
    return (key.mod & KMOD_ALT) != 0 && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER);
  }

  void setFullScreen(bool on) {
    if (on == fullScreen_) {
      return;
    }
    const int displayIndex = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect display{0, 0, screenWidth, screenHeight};
    SDL_GetDisplayBounds(displayIndex, &display);
    if (on) {
      SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      return;  // the window stays as it was
    }
    fullScreen_ = on;
    relayoutPending_ = true;
    if (on) {
      placeWithoutManager(display);
    } else {
      placeWithoutManager(SDL_Rect{windowedX_, windowedY_, screenWidth, screenHeight});
    }
  }

#if defined(SDL_VIDEO_DRIVER_X11)
  struct XWindow {
    Display* display = nullptr;
    ::Window window = 0;
  };

  XWindow xWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      return {};
    }
    return {info.info.x11.display, info.info.x11.window};
  }

  ::Window rootOf(const XWindow& x) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) {
      return 0;
    }
    return attributes.root;
  }
#endif

  // Does what a window manager would do with the window, when none is there to do it.
  void placeWithoutManager(const SDL_Rect& place) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const XWindow x = xWindow();
    if (x.display == nullptr) {
      return;  // not X: the display server places full-screen windows itself
    }
    const ::Window root = rootOf(x);
    if (root == 0 || managerDoesFullScreen(x.display, root)) {
      return;
    }
    XMoveResizeWindow(x.display, x.window, place.x, place.y, static_cast<unsigned>(place.w),
                      static_cast<unsigned>(place.h));
    XRaiseWindow(x.display, x.window);
    XFlush(x.display);
#else
    static_cast<void>(place);
#endif
  }

  // A manager may take the window out of full screen on its own, from a key of its own or a
  // task bar; SDL notices no more than the new size. The game follows, so that the next Alt+Enter
  // means full screen again.
  void followManagerOutOfFullScreen() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!fullScreen_) {
      return;
    }
    const XWindow x = xWindow();
    if (x.display == nullptr) {
      return;
    }
    const ::Window root = rootOf(x);
    if (root == 0 || !managerDoesFullScreen(x.display, root)) {
      return;
    }
    // Only a window both out of the state and off the display's size has been taken out: a
    // manager going to full screen may set the size before the state.
    const int displayIndex = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect display{0, 0, 0, 0};
    SDL_GetDisplayBounds(displayIndex, &display);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width == display.w && height == display.h) {
      return;
    }
    if (propertyListsAtom(x.display, x.window, XInternAtom(x.display, "_NET_WM_STATE", False),
                          XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False))) {
      return;
    }
    setFullScreen(false);
#endif
  }

  // A new surface starts black, with the whole picture yet to be put on it and shown.
  void layOut(SDL_Surface* surface) {
    laidOut_ = surface;
    laidOutWidth_ = surface->w;
    laidOutHeight_ = surface->h;
    layout_ = layoutFor(surface->w, surface->h);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    presentWhole_ = true;
  }

  // After the events, which may have replaced the surface.
  void relayoutIfNeeded() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      return;  // tried again next pass
    }
    if (!relayoutPending_ && surface == laidOut_ && surface->w == laidOutWidth_ &&
        surface->h == laidOutHeight_) {
      return;
    }
    relayoutPending_ = false;
    layOut(surface);
    // The whole picture goes up again, in the pass after this one.
    theScreen().markAllChanged();
    relaidOut_ = true;
  }

  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> wakePending_ = false;
  int wakeFd_ = -1;  // set before the game's thread can draw, by the promise that opens
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* xDisplay_ = nullptr;
#endif
  // The rest is touched only by the window thread.
  SDL_Window* window_ = nullptr;
  std::vector<SDL_Rect> pendingRects_;
  std::vector<Uint8> rowBuffer_;
  bool fullScreen_ = false;
  int windowedX_ = 0;
  int windowedY_ = 0;
  // The surface the layout was made for; a pointer only compared, as SDL may free the surface.
  SDL_Surface* laidOut_ = nullptr;
  int laidOutWidth_ = 0;
  int laidOutHeight_ = 0;
  Layout layout_;
  bool relayoutPending_ = false;
  bool relaidOut_ = false;  // this pass left every row to show
  bool presentWhole_ = false;
};

}  // namespace

Platform& sdlPlatform() {
  static SdlWindow window;
  return window;
}
