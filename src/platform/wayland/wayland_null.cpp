// Without Wayland (Windows) no environment names a Wayland display and no window is on one.

#include "wayland.h"

std::string waylandDisplayCause() {
  return {};
}
void guardWaylandConnection(const std::string& /*programName*/) {}
void guardWaylandStartUp() {}
void endWaylandStartUpGuard() {}
void checkCompositorDuringStartUp() {}
void holdWaylandWindowSize(SDL_Window* /*window*/) {}
void watchWaylandConnection(SDL_Window* /*window*/) {}
void checkWaylandConnection() {}
void unwatchWaylandConnection() {}
