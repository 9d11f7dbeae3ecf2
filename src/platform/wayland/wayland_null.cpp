// Without Wayland (Windows) no environment names a Wayland display and no window is on one.

#include "window_system.h"

WindowSystem& waylandWindowSystem() {
  static WindowSystem none;
  return none;
}
