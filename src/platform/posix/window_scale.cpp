// POSIX: a Wayland compositor scales a window by the display's scale itself, and X11 has none.

#include "window_scale.h"

int windowScaleFactor(int /*displayIndex*/) {
  return 1;
}
