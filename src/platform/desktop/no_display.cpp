#include "no_display.h"

#include "standard_error.h"
#include "wayland.h"
#include "x11.h"

std::string whyNoDisplay(std::string_view sdlError) {
  // Out of descriptors, the libraries cannot even reach a display, and most say nothing: the
  // display would be blamed.
  std::string line = descriptorShortage(descriptorsForTheWindow);
  if (!line.empty()) {
    return line;
  }
  for (const std::string& cause : {waylandDisplayCause(), x11DisplayCause()}) {
    if (!cause.empty()) {
      line += (line.empty() ? "" : "; and ") + cause;
    }
  }
  return line.empty() ? "SDL found no display to use: " + quoted(sdlError) : line;
}
