#include "no_display.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(SNAKE_X11_GUARD)
#include <X11/Xlib.h>

#include "standard_error.h"
#endif

namespace {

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

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string whyNoDisplay(std::string_view sdlError) {
  std::string line;
  for (const std::string& cause : {waylandCause(), xCause()}) {
    if (!cause.empty()) {
      line += (line.empty() ? "" : "; and ") + cause;
    }
  }
  return line.empty() ? "SDL found no display to use: " + quoted(sdlError) : line;
}
