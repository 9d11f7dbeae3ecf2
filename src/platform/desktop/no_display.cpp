/*
 * Joins the Wayland and X11 causes, in that order, and quotes SDL's error only when both are
 * empty.
 */
#include "no_display.h"

#include "wayland.h"
#include "x11.h"

std::string whyNoDisplay(std::string_view sdlError) {
  std::string line;
  for (const std::string& cause : {waylandDisplayCause(), x11DisplayCause()}) {
    if (!cause.empty()) {
      line += (line.empty() ? "" : "; and ") + cause;
    }
  }
  return line.empty() ? "SDL found no display to use: " + quoted(sdlError) : line;
}
