#pragma once
// What the game needs to know of a Wayland display beyond SDL. Where the game is built without
// Wayland (Windows), each of these does nothing.

#include <string>

struct SDL_Window;

// Why the Wayland display named by the environment cannot be found; empty when nothing says so.
std::string waylandDisplayCause();

// Like their X11 counterparts: handlers for a lost display and a window taken away, put in place
// before SDL opens the display, and the window watched while it is the game's.
void guardWaylandConnection(const std::string& programName);
void watchWaylandWindow(SDL_Window* window, void (*windowGone)());
void unwatchWaylandWindow();
