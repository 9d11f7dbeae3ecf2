#include "fullscreen_switch.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "services.h"
#include "window_system.h"

namespace {

SDL_Rect displayBounds(SDL_Window* window) {
  SDL_Rect bounds{0, 0, screenWidth, screenHeight};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds);
  return bounds;
}

}  // namespace

void FullScreenSwitch::attach(SDL_Window* window) {
  window_ = window;
  SDL_GetWindowSize(window, &windowedWidth_, &windowedHeight_);
}

bool FullScreenSwitch::takeSwitch() {
  const bool switched = switched_;
  switched_ = false;
  return switched;
}

void FullScreenSwitch::applyToggles() {
  if (toggleRequests_ % 2 == 1) {
    set(!fullScreen_);
  }
  toggleRequests_ = 0;
}

void FullScreenSwitch::set(bool on) {
  const bool unmanaged = windowSystems().managerMissing();
  if (on == fullScreen_ || (on && unmanaged)) {
    return;
  }
  if (!on && place_) {
    // SDL 2.32 puts the window back where it last saw it a window, which is the display's corner
    // when the manager made it full screen on its own.
    SDL_SetWindowPosition(window_, place_->x, place_->y);
  }
  int windowedX = 0;
  int windowedY = 0;
  SDL_GetWindowPosition(window_, &windowedX, &windowedY);
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return;  // the window stays as it was
  }
  fullScreen_ = on;
  switched_ = true;
  filledTheDisplay_ = false;
  if (!on) {
    returnToWindowSize(unmanaged);
    return;
  }
  const SDL_Rect display = displayBounds(window_);
  if ((windowedX != display.x || windowedY != display.y) && !windowMovedMeanwhile()) {
    // No window manager answered: the window has stayed where it was, at its own size, while SDL
    // counts it as display-sized. The picture is only right in a window, so it stays one.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    fullScreen_ = false;
  }
}

// Its maximised state is dropped at once: SDL would otherwise report the manager's full screen as
// a restore.
void FullScreenSwitch::followMaximise() {
  SDL_RestoreWindow(window_);
  set(true);
}

// A window manager that went away while the window was full screen leaves nobody to answer SDL's
// request to leave it. SDL 3 takes the window for full screen until its state says otherwise, and
// then neither moves nor resizes it: the state is changed as the manager would, and SDL told. SDL 2
// counts the window out of full screen at once, and is left alone (told, it would go back in).
void FullScreenSwitch::leaveAsManagerWould() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
    return;
  }
  windowSystems().leaveFullScreenAsManager();
  SDL_PumpEvents();
}

// Without a window manager nobody gives the window back its size: it takes it itself, centred as
// it opened. SDL 3 may count it back at its size already, while the window still covers the
// display.
void FullScreenSwitch::returnToWindowSize(bool unmanaged) {
  if (unmanaged) {
    leaveAsManagerWould();
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width != windowedWidth_ || height != windowedHeight_ || unmanaged) {
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
}

// SDL waits briefly for the window manager while it switches, and reports a move it saw then;
// going to full screen moves a window that is not at the display's corner yet.
bool FullScreenSwitch::windowMovedMeanwhile() {
  constexpr int mostEvents = 64;
  std::array<SDL_Event, mostEvents> events{};
  const int count =
      SDL_PeepEvents(events.data(), mostEvents, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  return std::any_of(events.begin(), events.begin() + std::max(count, 0),
                     [](const SDL_Event& e) { return e.window.event == SDL_WINDOWEVENT_MOVED; });
}

// Sizes reported on the way into full screen, before the window first fills the display, are the
// switch still under way (Wine reports the window's old size there first).
void FullScreenSwitch::followSize(int width, int height) {
  if (!fullScreen_) {
    return;
  }
  const SDL_Rect display = displayBounds(window_);
  if (width == display.w && height == display.h) {
    filledTheDisplay_ = true;
  } else if (filledTheDisplay_) {
    set(false);
  }
}

void FullScreenSwitch::notePlace(int x, int y) {
  if (!fullScreen_ && !windowSystems().managerKeepsFullScreen()) {
    place_ = SDL_Point{x, y};
  }
}

// A window elsewhere than the display's corner is in no manager's full screen, whatever its state
// still says: a manager that went away leaves the state as it was.
void FullScreenSwitch::followManager() {
  if (fullScreen_) {
    return;
  }
  const SDL_Rect display = displayBounds(window_);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  if (x == display.x && y == display.y && windowSystems().managerKeepsFullScreen()) {
    set(true);
  }
}
