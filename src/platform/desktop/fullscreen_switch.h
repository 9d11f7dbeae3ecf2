#pragma once
// Full screen and back for the game's window: Alt+Enter, the manager's maximise, the manager's own
// full screen, and the manager taking the window out on its own. Every call comes from the thread
// that created the window.

#include <SDL.h>

#include <optional>

class FullScreenSwitch {
 public:
  // The window at the size it is to have out of full screen.
  void attach(SDL_Window* window);
  bool isOn() const { return fullScreen_; }
  // Whether the window switched since the last call: its surface then wants laying out anew.
  bool takeSwitch();

  // An Alt+Enter press, acted on by applyToggles.
  void requestToggle() { ++toggleRequests_; }
  // After a pass's events: presses of Alt+Enter that piled up while a switch was under way cancel
  // out in pairs, so that a flood of them costs one switch at most, never one wait for the window
  // manager per press.
  void applyToggles();

  // Switches the window. Without a window manager the window stays a window, and one that no
  // manager gives back its size takes it itself.
  void set(bool on);
  // The manager's maximise: a window of fixed size has nothing to grow into but full screen.
  void followMaximise();
  // A manager may take the window out of full screen on its own, from a key of its own or a task
  // bar; SDL then reports only the new size. The switch follows, so that the next Alt+Enter means
  // full screen again.
  void followSize(int width, int height);
  // The manager's own full screen, from a key or a task bar of its own, is the game's full screen:
  // the picture is scaled, and Alt+Enter leaves it. It shows as the window moved to the display's
  // corner, resized or uncovered.
  void followManager();
  // Where the window was moved to while a window of its own, which leaving full screen gives back.
  void notePlace(int x, int y);

 private:
  void leaveAsManagerWould();
  void returnToWindowSize(bool unmanaged);
  static bool windowMovedMeanwhile();

  SDL_Window* window_ = nullptr;
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
  bool fullScreen_ = false;
  std::optional<SDL_Point> place_;
  bool switched_ = false;
  int toggleRequests_ = 0;  // Alt+Enter presses of this pass
  // Whether the window has had the display's size since it last went to full screen.
  bool filledTheDisplay_ = false;
};
