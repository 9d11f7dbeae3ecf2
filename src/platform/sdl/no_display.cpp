#include "no_display.h"

#include <cstdlib>
#include <string>

#include "printable_text.h"

#include "standard_error.h"

#if defined(SNAKE_X11_GUARD)
#include <X11/Xlib.h>
#endif

namespace {

// Windows has its one desktop, named by no variable: there SDL's own words are the cause.
#if !defined(_WIN32)
// An environment variable's value, empty when it is unset.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A Wayland display named relative to a runtime directory that is not set cannot be found.
std::string waylandCause() {
  const std::string_view wayland = environment("WAYLAND_DISPLAY");
  if (wayland.empty() || wayland.front() == '/' ||
      environment("XDG_RUNTIME_DIR").starts_with('/')) {
    return {};
  }
  return "WAYLAND_DISPLAY is set to " + quoted(wayland) +
         " but XDG_RUNTIME_DIR, the directory of its socket, is not";
}

#if defined(SNAKE_X11_GUARD)
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}
#endif

std::string xCause() {
  const std::string_view display = environment("DISPLAY");
  if (display.empty()) {
    return "DISPLAY is not set";
  }
#if defined(SNAKE_X11_GUARD)
  // An X server that turns a client away sends its reason, which the X library prints; a display
  // where no server listens gives nothing to print.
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
#else
  return {};
#endif
}
#endif

}  // namespace

std::string quoted(std::string_view text) {
  return '"' + escapedText(text) + '"';
}

std::string whyNoDisplay(std::string_view sdlError) {
  // Out of descriptors, the libraries cannot even reach a display, and most say nothing: the
  // display would be blamed.
  std::string line = descriptorShortage(descriptorsForTheWindow);
  if (!line.empty()) {
    return line;
  }
#if !defined(_WIN32)
  for (const std::string& cause : {waylandCause(), xCause()}) {
    if (!cause.empty()) {
      line += (line.empty() ? "" : "; and ") + cause;
    }
  }
#endif
  return line.empty() ? "SDL found no display to use: " + quoted(sdlError) : line;
}
