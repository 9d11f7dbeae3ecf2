#include "x11_guard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "standard_error.h"

namespace {

std::string lostDisplayLine;
std::atomic<Display*> watchedDisplay = nullptr;
std::atomic<::Window> watchedWindow = 0;
std::atomic<void (*)()> onWindowGone = nullptr;
std::atomic<bool> watchedWindowGone = false;

void reportWindowGone() {
  watchedWindowGone = true;
  if (void (*gone)() = onWindowGone.exchange(nullptr)) {
    gone();
  }
}

// Xlib calls this for every failed request that no one else handles; the default would print
// and exit. Only errors about the game's own window mean anything to the game.
int noteXError(Display* /*display*/, XErrorEvent* error) {
  const ::Window window = watchedWindow.load();
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    reportWindowGone();
  }
  return 0;
}

// Called when the connection to the display breaks; Xlib ends the process if this returns. The
// window thread cannot be joined from here, so the process ends without running exit handlers.
int loseDisplay(Display* /*display*/) {
  writeToStandardError(lostDisplayLine);
  std::_Exit(1);
}

}  // namespace

void guardX11Connection(const std::string& programName) {
  lostDisplayLine = programName + ": lost the connection to the display\n";
  XSetErrorHandler(noteXError);
  XSetIOErrorHandler(loseDisplay);
}

void watchX11Window(SDL_Window* window, void (*windowGone)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  onWindowGone = windowGone;
  watchedWindowGone = false;
  watchedDisplay = info.info.x11.display;
  watchedWindow = info.info.x11.window;
}

void checkX11WindowExists() {
  Display* display = watchedDisplay.load();
  const ::Window window = watchedWindow.load();
  if (display == nullptr || window == 0) {
    return;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    reportWindowGone();
  }
}

bool x11WindowGone() {
  return watchedWindowGone;
}

void unwatchX11Window() {
  onWindowGone = nullptr;
  watchedWindow = 0;
  watchedDisplay = nullptr;
}
