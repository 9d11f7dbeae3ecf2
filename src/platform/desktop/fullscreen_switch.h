#pragma once
// Full screen and back for the game's window: Alt+Enter, the manager's maximise, and the manager
// taking the window out on its own. Every call comes from the thread that created the window.

#include <SDL.h>

#include <optional>

class FullScreenSwitch {
 public:
  void attach(SDL_Window* window) { window_ = window; }
  bool isOn() const { return fullScreen_; }

  // Switches the window; true when it did, and the window's surface wants laying out anew. Without
  // a window manager the window stays a window, and one that no manager gives back its size takes
  // it itself.
  bool set(bool on);
  // A manager may take the window out of full screen on its own, from a key of its own or a task
  // bar; SDL then reports only the new size. The switch follows, so that the next Alt+Enter means
  // full screen again; true when it did.
  bool followSize(int width, int height);
  // Where the window was moved to while a window of its own, which leaving full screen gives back.
  void notePlace(int x, int y);

 private:
  void leaveAsManagerWould();
  void returnToWindowSize(bool unmanaged);
  static bool windowMovedMeanwhile();

  SDL_Window* window_ = nullptr;
  bool fullScreen_ = false;
  std::optional<SDL_Point> place_;
  // Whether the window has had the display's size since it last went to full screen.
  bool filledTheDisplay_ = false;
};
