// Without Wayland (Windows) no environment names a Wayland display and no window is on one.

#include "wayland.h"

std::string waylandDisplayCause() {
  return {};
}
void guardWaylandConnection(const std::string& /*programName*/) {}
void watchWaylandWindow(SDL_Window* /*window*/, void (* /*windowGone*/)()) {}
void unwatchWaylandWindow() {}
