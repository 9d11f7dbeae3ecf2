#include "sdl_window.h"

#include <algorithm>
#include <optional>

#include "key_queue.h"
#include "no_display.h"
#include "quoted.h"
#include "sdl_key_press.h"
#include "video_start.h"
#include "window_canvas.h"
#include "window_scale.h"
#include "window_system.h"

namespace {

// Closing is the game's decision, also when another program took the window away.
void queueCloseForLostWindow() {
  queueKey(Key::Close);
}

}  // namespace

Outcome SdlWindow::create(const std::string& programName, const std::string& caption) {
  Gamepads::setHints();
  std::optional<StartUpGuard> startUp(std::in_place);
  if (Outcome started = startVideo(programName); !started) {
    return started;
  }
  const bool canvasOfOurs = WindowCanvas::isOursFor(SDL_GetCurrentVideoDriver());
  // Before the window shows: from then on it is the game's, with nothing of the start left to do.
  gamepads_.start();
  // Centred windows open on the first display.
  const int scale = windowScaleFactor(0);
  window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screenWidth * scale, screenHeight * scale,
                             SDL_WINDOW_HIDDEN | (canvasOfOurs ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
  if (window_ == nullptr) {
    return failure("SDL could not create the window");
  }
  WindowSystem& systems = windowSystems();
  // On the window before it shows, where task bars read it.
  systems.showIcon(window_);
  systems.watchWindow(window_, queueCloseForLostWindow);
  SDL_ShowWindow(window_);
  // Before the first picture, with which a compositor decides where the window goes.
  systems.holdWindowSize(window_);
  fullScreen_.attach(window_);
  if (!surface_.attach(window_, canvasOfOurs)) {
    return failure("SDL could not draw in the window");
  }
  surface_.showCaption(caption);
  // Every row of the fresh screen is marked already.
  if (!surface_.layOutIfNeeded(true, fullScreen_.isOn())) {
    return failure("SDL gave the window no surface");
  }
  // Only now: SDL 2.32 can crash making the window's renderer for its surface when the compositor
  // has just gone away.
  startUp.reset();
  return Outcome::success();
}

// A compositor that went away while the window was made shows as a failure of some step of SDL's;
// its going is the cause.
Outcome SdlWindow::failure(const std::string& step) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return Outcome::failure(
      whyNoWindow(driver != nullptr ? driver : "", step + ": " + quoted(SDL_GetError())));
}

void SdlWindow::destroy() {
  windowSystems().unwatchWindow();
  surface_.detach();
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  gamepads_.stop();
  // Also after a failed start: the hints set for it are SDL's to free.
  const StartUpGuard cleanUp;
  SDL_Quit();
}

int SdlWindow::longestWaitMs(int idleMs) const {
  return longestWindowWaitMs(idleMs, gamepads_.anyOpen(), SDL_GetTicks() - lastUploadMs_);
}

void SdlWindow::uploadRows(int firstRow, int rowCount, const Color* pixels) {
  lastUploadMs_ = SDL_GetTicks();
  surface_.uploadRows(firstRow, rowCount, pixels);
}

void SdlWindow::applyCaption(const std::string& caption) {
  SDL_SetWindowTitle(window_, caption.c_str());
  surface_.showCaption(caption);
}

void SdlWindow::handleEvents() {
  SDL_Event event;
  gamepads_.update();
  SDL_PumpEvents();
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handleEvent(event);
  }
  fullScreen_.applyToggles();
  relayoutIfNeeded();
}

void SdlWindow::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      handleKeyDown(event.key);
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window);
      break;
    case SDL_QUIT:
      // SDL's only word of a Wayland compositor gone; a close request comes as its window event.
      windowSystems().checkConnection();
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

void SdlWindow::handleKeyDown(const SDL_KeyboardEvent& event) {
  if (isFullScreenToggle(sdlKeyPress(event.keysym))) {
    // Held down, it would flip the window back and forth; Alt keeps it out of the queue.
    if (event.repeat == 0) {
      fullScreen_.requestToggle();
    }
    return;
  }
  // Auto-repeat arrives as further presses and queues the key again.
  if (const std::optional<Key> key = translateKey(sdlKeyPress(event.keysym))) {
    queueKey(*key);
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
      surface_.showAgain();
      fullScreen_.followManager();
      break;
    case SDL_WINDOWEVENT_MOVED:
      fullScreen_.followManager();
      fullScreen_.notePlace(event.data1, event.data2);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      fullScreen_.followMaximise();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The old surface is gone with its picture.
      relayoutPending_ = true;
      fullScreen_.followSize(event.data1, event.data2);
      fullScreen_.followManager();
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      // Another program destroying the window shows first as the window being hidden.
      windowSystems().checkWindowExists();
      break;
    default:
      break;
  }
}

// A finger's position comes as a fraction of the window, which the surface fills. The board is
// the whole picture as scaled, also where a small window cuts it off.
void SdlWindow::handleFinger(const SDL_TouchFingerEvent& event) {
  const double x = double{event.x} * surface_.width();
  const double y = double{event.y} * surface_.height();
  const PictureLayout& layout = surface_.layout();
  const BoardOnScreen board{double(layout.left), double(layout.top),
                            double(screenWidth * layout.factor),
                            double(screenHeight * layout.factor)};
  std::optional<Input> input;
  if (event.type == SDL_FINGERDOWN) {
    touches_.down(event.fingerId, x, y, board);
  } else if (event.type == SDL_FINGERMOTION) {
    input = touches_.move(event.fingerId, x, y, board);
  } else {
    input = touches_.up(event.fingerId);
  }
  if (input) {
    queueKey(keyForInput(*input));
  }
}

// After the events, which may have replaced the surface: the whole picture goes up again, in the
// pass after this one.
void SdlWindow::relayoutIfNeeded() {
  relayoutPending_ = fullScreen_.takeSwitch() || relayoutPending_;
  relaidOut_ = surface_.layOutIfNeeded(relayoutPending_, fullScreen_.isOn());
  if (relaidOut_) {
    relayoutPending_ = false;
    theScreen().markAllChanged();
  }
}
