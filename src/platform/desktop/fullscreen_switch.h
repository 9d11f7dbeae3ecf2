#pragma once
// Full screen and back for the game's window: Alt+Enter, the manager's maximise, and the manager
// taking the window out on its own. Every call comes from the thread that created the window.

struct SDL_Window;

class FullScreenSwitch {
 public:
  // The window at the size it is to have out of full screen.
  void attach(SDL_Window* window);
  bool isOn() const { return fullScreen_; }

  // Switches the window; true when it did, and the window's surface wants laying out anew. A
  // window no manager moves to the display's corner stays a window, and one no manager gives back
  // its size takes it itself.
  bool set(bool on);
  // A manager may take the window out of full screen on its own, from a key of its own or a task
  // bar; SDL then reports only the new size. The switch follows, so that the next Alt+Enter means
  // full screen again; true when it did.
  bool followSize(int width, int height);

 private:
  void returnToWindowSize();
  static bool windowMovedMeanwhile();

  SDL_Window* window_ = nullptr;
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
  bool fullScreen_ = false;
  // Whether the window has had the display's size since it last went to full screen.
  bool filledTheDisplay_ = false;
};
