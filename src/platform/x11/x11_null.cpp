// Without Xlib (Windows) there is no X connection to guard and no X window to watch or to give an
// icon: Windows shows the executable's own, drawn at each size, which SDL's window class takes.

#include "window_system.h"

WindowSystem& x11WindowSystem() {
  static WindowSystem none;
  return none;
}
