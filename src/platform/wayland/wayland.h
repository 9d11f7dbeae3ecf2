#pragma once
// What the game needs of a Wayland display beyond SDL 2. SDL never tells the compositor that a
// window of fixed size has one size (under X it does), so a tiling compositor would stretch the
// window into a tile. And it cannot end in one clean line when the compositor goes away: it
// reports a broken connection only as a quit request, which the game does not act on (closing is
// the game's own decision, taken on the Close key), and while it shows a window it waits for the
// compositor's first answer without end, also from one that died meanwhile. Where the game is
// built without Wayland (Windows), each of these does nothing.

#include <string>

struct SDL_Window;

// Why the Wayland display named by the environment cannot be found; empty when nothing says so.
std::string waylandDisplayCause();

// Names the program in the line that a lost compositor prints.
void guardWaylandConnection(const std::string& programName);

// SDL 2 crashes when the compositor goes away while the window opens (2.26 reads the seat that the
// compositor never announced, 2.32 remakes a window whose surface is gone). Between these two
// calls, a crash while the compositor named by the environment no longer answers ends the
// process as a lost connection does; any other crash stays the crash it is.
void guardWaylandStartUp();
void endWaylandStartUpGuard();
// Between those two calls SDL may also wait without end for a compositor that went away before
// the window's connection could be watched (seen with SDL 3.4). From another thread: if the
// compositor answered when the guard began and no longer does, prints one line naming the program
// and ends the process at once with status 1.
void checkCompositorDuringStartUp();

// Gives the shown window its one size as both its least and its largest, where it is a Wayland
// window; any other is left as it is.
void holdWaylandWindowSize(SDL_Window* window);

// From now on the connection of this window, if it is a Wayland one, is the one checked.
void watchWaylandConnection(SDL_Window* window);
// If the watched connection has broken, prints one line naming the program and ends the process
// at once with status 1: the window thread may be stuck inside SDL, so nothing is joined. Safe
// from any thread.
void checkWaylandConnection();
// Stops watching, before SDL closes the connection.
void unwatchWaylandConnection();
