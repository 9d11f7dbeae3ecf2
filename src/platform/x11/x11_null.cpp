// Without Xlib (Windows) there is no X connection to guard and no X window to watch or to give an
// icon: Windows shows the executable's own, drawn at each size, which SDL's window class takes.

#include "x11.h"

std::string x11DisplayCause() {
  return {};
}
void guardX11Connection(const std::string& /*programName*/) {}
void watchX11Window(SDL_Window* /*window*/, void (* /*windowGone*/)()) {}
void checkX11WindowExists() {}
bool x11ManagerKeepsFullScreen() {
  return false;
}
bool x11WindowManagerMissing() {
  return false;
}
void x11LeaveFullScreenAsManager() {}
bool x11WindowDestroyedByOthers() {
  return false;
}
void unwatchX11Window() {}
void showX11Icon(SDL_Window* /*window*/) {}
