#pragma once
// What SDL cannot do under X: end in one clean line when the display goes away, and notice when
// another program destroys the game's window. Xlib's own handlers would call exit() on the
// window thread while the game's thread still runs.

#include <optional>
#include <string>

struct SDL_SysWMmsg;
struct SDL_Window;

// Puts the game's handlers in place of Xlib's; called before SDL opens the display, so that a
// server that goes away during start-up is caught too. Losing the display prints one line naming
// the program and ends the process at once with status 1.
void guardX11Connection(const std::string& programName);

// From now on an X error about this window, or a window that no longer exists when asked, means
// another program destroyed it: windowGone is called once, on the thread that met the error.
void watchX11Window(SDL_Window* window, void (*windowGone)());
// Asks the X server whether the watched window still exists; calls windowGone if not.
void checkX11WindowExists();
// For an X event that SDL passed on: whether the window manager now keeps the watched window full
// screen, when the event is a change of the window's state; nothing for every other event. SDL
// reports no such change when the manager makes it on its own (a key of its own, a task bar).
std::optional<bool> managerFullScreenChange(const SDL_SysWMmsg& message);
// Stops watching, before the window is destroyed by the game itself. SDL first waits for the
// server to report the window unmapped, which it never does for a window another program has
// destroyed already; for such a window the report is put into the connection's queue here, where
// SDL finds it at once.
void unwatchX11Window();
