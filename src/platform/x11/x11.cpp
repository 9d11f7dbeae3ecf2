#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "quoted.h"
#include "standard_error.h"
#include "window_system.h"
#include "x11_icon.h"

namespace {

std::string lostDisplayLine;
std::atomic<Display*> watchedDisplay = nullptr;
std::atomic<::Window> watchedWindow = 0;
std::atomic<void (*)()> onWindowGone = nullptr;
// Set once another program destroyed the window; reset only when a window is watched anew.
std::atomic<bool> watchedWindowGone = false;
// Looked up once the window is watched; read by the window's own thread only.
Atom wmState = None;
Atom wmStateFullScreen = None;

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

// The watched window's _NET_WM_STATE as the server has it now; none without a watched window.
std::vector<Atom> watchedWindowStates() {
  Display* display = watchedDisplay.load();
  const ::Window window = watchedWindow.load();
  if (display == nullptr || window == 0) {
    return {};
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  constexpr long mostAtoms = 64;
  if (XGetWindowProperty(display, window, wmState, 0, mostAtoms, False, XA_ATOM, &type, &format,
                         &count, &remaining, &data) != Success) {
    return {};
  }
  std::vector<Atom> states;
  if (data != nullptr && type == XA_ATOM && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    states.assign(atoms, atoms + count);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return states;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// What SDL cannot do under X: end in one clean line when the display goes away, and notice when
// another program destroys the game's window. Xlib's own handlers would call exit() on the
// window's thread while the game's thread still runs.
class X11WindowSystem final : public WindowSystem {
 public:
  std::string_view videoDriver() const override { return "x11"; }

  // An X server that turns a client away sends its reason, which the X library prints; a display
  // where no server listens gives nothing to print.
  std::string displayCause(bool /*askedFor*/) override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      return "DISPLAY is not set";
    }
    bool reached = false;
    const std::string said = trimmed(captureStandardError([&reached] {
      if (Display* connection = XOpenDisplay(nullptr)) {
        reached = true;
        XCloseDisplay(connection);
      }
    }));
    if (reached) {
      return {};
    }
    if (!said.empty()) {
      return "the X server of display " + quoted(display) + " refused the connection (" +
             quoted(said) + "), most likely the authorization in XAUTHORITY";
    }
    return "no X server answers on display " + quoted(display);
  }

  void guardConnection(const std::string& programName) override {
    lostDisplayLine = programName + ": lost the connection to the display\n";
    XSetErrorHandler(noteXError);
    XSetIOErrorHandler(loseDisplay);
    // Xlib writes to the server with writev, which raises SIGPIPE when the server's end went away
    // after Xlib last found it open. Ignored, the write fails, and Xlib calls loseDisplay as for
    // any broken connection. Nothing else of the game's needs the signal.
    std::signal(SIGPIPE, SIG_IGN);
  }

  void showIcon(SDL_Window* window) override { showX11Icon(window); }

  void watchWindow(SDL_Window* window, void (*windowGone)()) override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      return;
    }
    onWindowGone = windowGone;
    watchedWindowGone = false;
    watchedDisplay = info.info.x11.display;
    watchedWindow = info.info.x11.window;
    wmState = XInternAtom(info.info.x11.display, "_NET_WM_STATE", False);
    wmStateFullScreen = XInternAtom(info.info.x11.display, "_NET_WM_STATE_FULLSCREEN", False);
  }

  bool managerKeepsFullScreen() override {
    const std::vector<Atom> states = watchedWindowStates();
    return std::find(states.begin(), states.end(), wmStateFullScreen) != states.end();
  }

  // A manager owns the selection WM_Sn of the screen n it manages. Without one SDL 2 leaves the
  // window as it is when asked for full screen; SDL 3 moves it to the display's corner.
  bool managerMissing() override {
    Display* display = watchedDisplay.load();
    if (display == nullptr) {
      return false;
    }
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) == None;
  }

  // Without a manager SDL 3 would count the window full screen for good, and then not follow its
  // size: the state loses full screen and states that the window has no frame, as a manager does.
  void leaveFullScreenAsManager() override {
    Display* display = watchedDisplay.load();
    std::vector<Atom> states = watchedWindowStates();
    const auto end = std::remove(states.begin(), states.end(), wmStateFullScreen);
    if (end == states.end()) {
      return;
    }
    states.erase(end, states.end());
    const ::Window window = watchedWindow.load();
    XChangeProperty(display, window, wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    // SDL 3 ignores the window's moves and sizes after full screen until the manager states the
    // frame it draws again; nobody draws one now. Xlib hands 32-bit items over as longs.
    const std::array<long, 4> noFrame{};
    XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(noFrame.data()),
                    static_cast<int>(noFrame.size()));
    // Back with the changes reported, for SDL's next look at the events.
    XSync(display, False);
  }

  void checkWindowExists() override {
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

  bool windowDestroyedByOthers() override { return watchedWindowGone; }

  // SDL destroys a window by first waiting for the server to report it unmapped, which it never
  // does for a window another program has destroyed already; for such a window the report is put
  // into the connection's queue here, where SDL finds it at once.
  void unwatchWindow() override {
    Display* display = watchedDisplay.load();
    if (watchedWindowGone && display != nullptr) {
      XEvent unmapped{};
      unmapped.xunmap.type = UnmapNotify;
      unmapped.xunmap.display = display;
      unmapped.xunmap.event = watchedWindow;
      unmapped.xunmap.window = watchedWindow;
      XPutBackEvent(display, &unmapped);
    }
    onWindowGone = nullptr;
    watchedWindow = 0;
    watchedDisplay = nullptr;
  }
};

}  // namespace

WindowSystem& x11WindowSystem() {
  static X11WindowSystem x11;
  return x11;
}
