#include "wayland.h"

#include <cstdlib>
#include <string_view>

#include "quoted.h"

namespace {

// An environment variable's value, empty when it is unset.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// A Wayland display named relative to a runtime directory that is not set cannot be found.
std::string waylandDisplayCause() {
  const std::string_view wayland = environment("WAYLAND_DISPLAY");
  if (wayland.empty() || wayland.front() == '/' ||
      environment("XDG_RUNTIME_DIR").starts_with('/')) {
    return {};
  }
  return "WAYLAND_DISPLAY is set to " + quoted(wayland) +
         " but XDG_RUNTIME_DIR, the directory of its socket, is not";
}

// Nothing is guarded on Wayland yet: a lost connection and a window taken away go as SDL takes
// them.
void guardWaylandConnection(const std::string& /*programName*/) {}
void watchWaylandWindow(SDL_Window* /*window*/, void (* /*windowGone*/)()) {}
void unwatchWaylandWindow() {}
