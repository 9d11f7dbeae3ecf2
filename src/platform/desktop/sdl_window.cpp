#include "sdl_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "key_queue.h"
#include "key_translation.h"
#include "no_display.h"
#include "pixel_upload.h"
#include "wayland.h"
#include "x11.h"

namespace {

// SDL falls back to drivers that show nothing when no display is reachable; such a window only
// counts when the user asked for that driver by name.
bool isInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Only these drivers give a window a surface of its own. SDL's others (Wayland, KMS/DRM) make it
// a texture that a renderer draws, which SDL_HINT_FRAMEBUFFER_ACCELERATION "0" rules out: the
// window would have no surface at all.
bool hasSurfaceOfItsOwn(std::string_view driver) {
  return driver == "x11" || driver == "windows" || isInvisibleDriver(driver);
}

bool userAskedForDriver(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver == asked;
}

// Closing is the game's decision, also when another program took the window away.
void queueCloseForLostWindow() {
  queueKey(Key::Close);
}

void dropLogMessage(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                    const char* /*message*/) {}

// SDL logs some failures itself (SDL3 under sdl2-compat a lost Wayland connection, for one), at
// any moment of the game: on standard error they would stand beside the game's own one line.
void keepSdlLogOffStandardError() {
  SDL_LogSetOutputFunction(dropLogMessage, nullptr);
}

}  // namespace

Outcome SdlWindow::create(const std::string& programName, const std::string& caption) {
  // Ctrl+C and kill end the program as usual instead of turning into window close requests.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  keepSdlLogOffStandardError();
  Gamepads::setHints();
  guardX11Connection(programName);
  guardWaylandConnection(programName);
  // SDL 2 crashes at more than one step of the opening when the compositor has just gone away:
  // 2.26 starting its video, 2.32 making the window's renderer for its surface.
  guardWaylandStartUp();
  Outcome opened = openWindow(caption);
  endWaylandStartUpGuard();
  return opened;
}

Outcome SdlWindow::openWindow(const std::string& caption) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Outcome::failure(whyNoDisplay(SDL_GetError()));
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (isInvisibleDriver(driver) && !userAskedForDriver(driver))) {
    return Outcome::failure(
        whyNoDisplay(std::string("it fell back to the invisible video driver ") +
                     (driver != nullptr ? driver : "?")));
  }
  if (hasSurfaceOfItsOwn(driver)) {
    // That surface without a renderer: SDL's default renderer would load a software OpenGL
    // here, with tens of megabytes and threads for a 400 x 400 picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // Before the window shows: from then on it is the game's, with nothing of the start left to do.
  gamepads_.start();
  window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screenWidth, screenHeight, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    return Outcome::failure("SDL could not create the window: " + quoted(SDL_GetError()));
  }
  // On the window before it shows, where task bars read it.
  showX11Icon(window_);
  // Shown only once its connection is watched: under Wayland showing waits for the compositor.
  watchWaylandConnection(window_);
  SDL_ShowWindow(window_);
  // Before the first picture, with which a compositor decides where the window goes.
  holdWaylandWindowSize(window_);
  fullScreen_.attach(window_);
  pendingRects_.reserve(screenHeight);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    return Outcome::failure("SDL gave the window no surface: " + quoted(SDL_GetError()));
  }
  // Every row of the fresh screen is marked already.
  layOut(surface);
  watchX11Window(window_, queueCloseForLostWindow);
  return Outcome::success();
}

void SdlWindow::destroy() {
  unwatchX11Window();
  unwatchWaylandConnection();
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  gamepads_.stop();
  // Also after a failed start: the hints set for it are SDL's to free.
  SDL_Quit();
}

int SdlWindow::longestWaitMs(int idleMs) const {
  if (!gamepads_.anyOpen()) {
    return idleMs;
  }
  const bool standing = SDL_GetTicks() - lastUploadMs_ >= Gamepads::standingAfterMs;
  return std::min(idleMs, standing ? Gamepads::standingPollMs : Gamepads::playingPollMs);
}

void SdlWindow::uploadRows(int firstRow, int rowCount, const Color* pixels) {
  lastUploadMs_ = SDL_GetTicks();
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
  const PictureLayout& at = layout_;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  const std::ptrdiff_t pitch = surface->pitch;
  auto* target = static_cast<Uint8*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(at.top + firstRow * at.factor) * pitch +
                 static_cast<std::ptrdiff_t>(at.left) * bytesPerPixel;
  if (at.factor == 1) {
    convertScreenRows(pixels, at.columns, rowCount, surface->format->format, target,
                      surface->pitch);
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
        convertScreenRows(sourceRow, at.columns, 1, surface->format->format, rowBuffer_.data(),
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

void SdlWindow::present() {
  if (presentWhole_) {
    // A new surface is black around the picture, and all of it is yet to be shown.
    presentWhole_ = false;
    SDL_UpdateWindowSurface(window_);
  } else if (!pendingRects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, pendingRects_.data(),
                                 static_cast<int>(pendingRects_.size()));
  }
  pendingRects_.clear();
}

void SdlWindow::applyCaption(const std::string& caption) {
  SDL_SetWindowTitle(window_, caption.c_str());
}

void SdlWindow::handleEvents() {
  SDL_Event event;
  gamepads_.update();
  SDL_PumpEvents();
  toggleRequests_ = 0;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handleEvent(event);
  }
  // Presses of Alt+Enter that piled up while a switch was under way cancel out in pairs: a flood
  // of them costs one switch at most, never one wait for the window manager per press.
  if (toggleRequests_ % 2 == 1) {
    setFullScreen(!fullScreen_.isOn());
  }
  relaidOut_ = false;
  relayoutIfNeeded();
}

void SdlWindow::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      if (isFullScreenToggle(event.key.keysym.sym, event.key.keysym.mod)) {
        // Held down, it would flip the window back and forth; Alt keeps it out of the queue.
        if (event.key.repeat == 0) {
          ++toggleRequests_;
        }
        break;
      }
      // Auto-repeat arrives as further presses and queues the key again.
      if (const std::optional<Key> key =
              translateKey(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod)) {
        queueKey(*key);
      }
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window);
      break;
    case SDL_QUIT:
      // SDL's only word of a Wayland compositor gone; a close request comes as its window event.
      checkWaylandConnection();
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      handleFinger(event.tfinger);
      break;
    default:
      gamepads_.handleEvent(event);
      break;
  }
}

void SdlWindow::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // Closing is the game's decision: the request only queues a key.
      queueKey(Key::Close);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // The surface still holds the whole picture; it only has to be shown again.
      SDL_UpdateWindowSurface(window_);
      followManagerIntoFullScreen();
      break;
    case SDL_WINDOWEVENT_MOVED:
      followManagerIntoFullScreen();
      fullScreen_.notePlace(event.data1, event.data2);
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
      fullScreen_.followSize(event.data1, event.data2);
      followManagerIntoFullScreen();
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      // Another program destroying the window shows first as the window being hidden.
      checkX11WindowExists();
      break;
    default:
      break;
  }
}

// The manager's own full screen, from a key or a task bar of its own, is the game's full screen:
// the picture is scaled, and Alt+Enter leaves it. It shows as the window moved to the display's
// corner, resized or uncovered. A window elsewhere is in no manager's full screen, whatever its
// state still says: a manager that went away leaves the state as it was.
void SdlWindow::followManagerIntoFullScreen() {
  if (fullScreen_.isOn()) {
    return;
  }
  SDL_Rect display{0, 0, screenWidth, screenHeight};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  if (x == display.x && y == display.y && x11ManagerKeepsFullScreen()) {
    setFullScreen(true);
  }
}

// A finger's position comes as a fraction of the window, which the surface fills; a swipe is a
// cell of the board as shown, and never less than 16 pixels.
void SdlWindow::handleFinger(const SDL_TouchFingerEvent& event) {
  const double x = double{event.x} * laidOutWidth_;
  const double y = double{event.y} * laidOutHeight_;
  std::optional<Input> input;
  if (event.type == SDL_FINGERDOWN) {
    const bool onBoard = x >= layout_.left && x < layout_.left + layout_.columns * layout_.factor &&
                         y >= layout_.top && y < layout_.top + layout_.rows * layout_.factor;
    touches_.down(event.fingerId, x, y, onBoard);
  } else if (event.type == SDL_FINGERMOTION) {
    constexpr double shortestSwipe = 16;
    constexpr double boardCell = 8;
    input =
        touches_.move(event.fingerId, x, y, std::max(shortestSwipe, boardCell * layout_.factor));
  } else {
    input = touches_.up(event.fingerId);
  }
  if (input) {
    queueKey(keyForInput(*input));
  }
}

void SdlWindow::setFullScreen(bool on) {
  if (fullScreen_.set(on)) {
    relayoutPending_ = true;
  }
}

// A new surface starts black, with the frame around where the picture goes, and the whole picture
// yet to be put on it and shown.
void SdlWindow::layOut(SDL_Surface* surface) {
  laidOut_ = surface;
  laidOutWidth_ = surface->w;
  laidOutHeight_ = surface->h;
  layout_ = pictureLayout(surface->w, surface->h);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const Uint32 frame =
      SDL_MapRGB(surface->format, static_cast<Uint8>(frameColor >> 16),
                 static_cast<Uint8>(frameColor >> 8), static_cast<Uint8>(frameColor));
  for (const Rect& band : frameAround(layout_, surface->w, surface->h)) {
    if (band.w > 0 && band.h > 0) {
      const SDL_Rect rect{band.x, band.y, band.w, band.h};
      SDL_FillRect(surface, &rect, frame);
    }
  }
  pendingRects_.clear();
  presentWhole_ = true;
}

// After the events, which may have replaced the surface.
void SdlWindow::relayoutIfNeeded() {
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
