#pragma once
// What the desktop needs of a window system beyond SDL. X11 and Wayland each answer for their own
// displays and windows and leave every other alone; a build without one of them (Windows) has
// this class itself in its place, whose every call does nothing.
//
// The order of the calls, all on the window's thread unless said otherwise:
//  1. guardConnection, before SDL starts its video;
//  2. beginStartUp before SDL's start of its video, endStartUp once the window shows or its start
//     was given up; if that start fails or finds no display, displayCauses says why, and nothing
//     else is called but unwatchWindow;
//  3. once the window exists, still hidden: showIcon, then watchWindow; then the window shows;
//     where making it fails, displayCauseOf SDL's driver tells whether its display went away;
//  4. holdWindowSize, once it shows and before its first picture;
//  5. while it is open: managerKeepsFullScreen, managerMissing, leaveFullScreenAsManager and
//     checkWindowExists; checkConnection from any thread at any time, as it does nothing while no
//     window is watched and no start is guarded;
//  6. unwatchWindow, before the window is destroyed, and after a failed start; then beginStartUp
//     and endStartUp again around SDL's clean-up; windowDestroyedByOthers from any thread after
//     it.

#include <string>
#include <string_view>

struct SDL_Window;

class WindowSystem {
 public:
  WindowSystem() = default;
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;
  virtual ~WindowSystem() = default;

  // SDL's name for its video driver of this window system; empty where there is none.
  virtual std::string_view videoDriver() const { return {}; }

  // Why the display that the environment names for this window system cannot be used, found from
  // the environment and by asking it, whose own words are kept off standard error; empty when it
  // answers or nothing tells. Names from outside are quoted. askedFor: SDL_VIDEODRIVER names this
  // window system's driver, so that even a display the environment leaves unnamed is the cause.
  virtual std::string displayCause(bool /*askedFor*/) { return {}; }

  // Names the program in the one line that a lost connection prints, and puts the game's own
  // handling of a lost connection in place, so that one lost during start-up is caught too.
  virtual void guardConnection(const std::string& /*programName*/) {}

  // Between these two, a crash of SDL's start or clean-up caused by a display gone meanwhile ends
  // the process as a lost connection does; any other crash stays the crash it is. Until a window
  // is watched, checkConnection counts a display that answered as the guard began and no longer
  // does as the lost connection.
  virtual void beginStartUp() {}
  virtual void endStartUp() {}

  // Gives the window the game's icon where the window system reads it from the window itself.
  virtual void showIcon(SDL_Window* /*window*/) {}

  // From now on the window and its connection are watched: a lost connection prints the one line
  // and ends the process with status 1 (the window's thread may be stuck inside SDL, so nothing is
  // joined), and a window that another program destroyed calls windowGone once, on the thread
  // that found it out.
  virtual void watchWindow(SDL_Window* /*window*/, void (* /*windowGone*/)()) {}

  // Gives the shown window its one size as both its least and its largest where the window system
  // would otherwise be free to stretch it.
  virtual void holdWindowSize(SDL_Window* /*window*/) {}

  // Whether the window manager keeps the watched window full screen, by the window's state as the
  // display has it now. SDL reports no such change when the manager makes it on its own (a key of
  // its own, a task bar), only the move or the new size that come with it.
  virtual bool managerKeepsFullScreen() { return false; }

  // Whether the watched window has no window manager on its display, where nobody makes a window
  // full screen or gives it back its size.
  virtual bool managerMissing() { return false; }

  // Takes full screen out of the watched window's state as a window manager would when the window
  // leaves it; returns once the change is among the events that SDL reads next.
  virtual void leaveFullScreenAsManager() {}

  // Asks whether the watched window still exists; calls windowGone if not.
  virtual void checkWindowExists() {}

  // Whether the watched window, or the one last watched, was destroyed by another program.
  virtual bool windowDestroyedByOthers() { return false; }

  // If the watched connection has broken, or before one is watched the display that answered as
  // the start-up guard began no longer does, prints the one line and ends the process, as above.
  virtual void checkConnection() {}

  // Stops watching; whatever SDL needs to destroy a window already gone is put in its way.
  virtual void unwatchWindow() {}
};

// Each window system of this build, chosen by CMake: this class itself where it has none.
WindowSystem& x11WindowSystem();
WindowSystem& waylandWindowSystem();

// Every window system of this build as one: each call goes to all of them, Wayland's first, and
// what a question asks of the window or its manager is true when it is for any one.
WindowSystem& windowSystems();

// Why no display could be reached: the causes of the window systems that SDL_VIDEODRIVER lets SDL
// try, Wayland's first, joined by "; and "; empty when none tells.
std::string displayCauses();
// Why the display of the window system of SDL's driver by that name can no longer be used; empty
// when it can, or no window system of this build has that driver.
std::string displayCauseOf(std::string_view driver);
