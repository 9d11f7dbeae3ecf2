#include "no_display.h"

#include "standard_error.h"
#include "window_system.h"

std::string whyNoDisplay(std::string_view sdlError) {
  // Out of descriptors, the libraries cannot even reach a display, and most say nothing: the
  // display would be blamed.
  if (std::string shortage = descriptorShortage(descriptorsForTheWindow); !shortage.empty()) {
    return shortage;
  }
  const std::string causes = displayCauses();
  return causes.empty() ? "SDL found no display to use: " + quoted(sdlError) : causes;
}

std::string whyNoWindow(std::string_view driver, const std::string& otherwise) {
  const std::string cause = displayCauseOf(driver);
  return cause.empty() ? otherwise : cause;
}
