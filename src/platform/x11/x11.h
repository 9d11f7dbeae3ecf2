#pragma once
// What SDL cannot do under X: end in one clean line when the display goes away, and notice when
// another program destroys the game's window. Xlib's own handlers would call exit() on the
// window thread while the game's thread still runs. Where the game is built without Xlib, each
// of these does nothing.

#include <string>

struct SDL_Window;

// Why the X display named by DISPLAY cannot be used, found by asking its server, whose own words
// are kept off standard error; empty when it answers.
std::string x11DisplayCause();

// Puts the game's handlers in place of Xlib's; called before SDL opens the display, so that a
// server that goes away during start-up is caught too. Losing the display, also in the middle of
// a write, prints one line naming the program and ends the process at once with status 1.
void guardX11Connection(const std::string& programName);

// From now on an X error about this window, or a window that no longer exists when asked, means
// another program destroyed it: windowGone is called once, on the thread that met the error.
void watchX11Window(SDL_Window* window, void (*windowGone)());
// Asks the X server whether the watched window still exists; calls windowGone if not.
void checkX11WindowExists();
// Whether the window manager keeps the watched window full screen, by the window's state as the
// server has it now. SDL reports no such change when the manager makes it on its own (a key of its
// own, a task bar), only the move or the new size that come with it.
bool x11ManagerKeepsFullScreen();
// Whether the watched window is an X one with no window manager on its screen, where nobody makes
// a window full screen or gives it back its size. SDL 2 then leaves the window as it is when asked
// for full screen; SDL 3 moves it to the display's corner.
bool x11WindowManagerMissing();
// Takes full screen out of the watched window's state and states that it has no frame, as a window
// manager does when a window leaves full screen: without one, SDL 3 would count the window full
// screen for good, and then not follow its size. Returns once the changes are among the events
// that SDL reads next.
void x11LeaveFullScreenAsManager();
// Whether the watched window, or the one last watched, was destroyed by another program.
bool x11WindowDestroyedByOthers();
// Stops watching, before the window is destroyed by the game itself. SDL first waits for the
// server to report the window unmapped, which it never does for a window another program has
// destroyed already; for such a window the report is put into the connection's queue here, where
// SDL finds it at once.
void unwatchX11Window();

// Gives the window the game's icon, which X's task bars and window switchers read from the
// window itself. (On Windows, SDL's window class takes the executable's own icon.)
void showX11Icon(SDL_Window* window);
