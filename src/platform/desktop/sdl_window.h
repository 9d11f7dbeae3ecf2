#pragma once
// The game's window on SDL: creating it, showing the screen model's rows on its surface, turning
// its events into keys, and full screen. Every call comes from the one thread that created it.

#include <SDL.h>

#include <string>

#include "fullscreen_switch.h"
#include "gamepads.h"
#include "outcome.h"
#include "screen_model.h"
#include "touch_gestures.h"
#include "window_surface.h"

class SdlWindow final : public RefreshAndEventTarget {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override { destroy(); }

  // Starts SDL's video and opens the 400 x 400 window, centred.
  Outcome create(const std::string& programName, const std::string& caption);
  // Closes the window, if one is open, and shuts SDL down.
  void destroy();

  // Whether the last pass left rows to show again (a new surface after a size change).
  bool needsAnotherPass() const { return relaidOut_; }
  // How long the window may wait for its next event before a pass is due all the same.
  int longestWaitMs(int idleMs) const;

  void uploadRows(int firstRow, int rowCount, const Color* pixels) override;
  void present() override { surface_.present(); }
  void applyCaption(const std::string& caption) override;
  void handleEvents() override;

 private:
  // Starts SDL's video, opens the window and lays out its first surface.
  Outcome openWindow(const std::string& programName, const std::string& caption);
  static Outcome failure(const std::string& step);
  void handleEvent(const SDL_Event& event);
  void handleKeyDown(const SDL_KeyboardEvent& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void handleFinger(const SDL_TouchFingerEvent& event);
  void relayoutIfNeeded();

  SDL_Window* window_ = nullptr;
  WindowSurface surface_;
  FullScreenSwitch fullScreen_;
  bool relayoutPending_ = false;  // a new size or a switch, laid out once SDL has the surface
  bool relaidOut_ = false;
  Gamepads gamepads_;
  TouchGestures touches_;
  Uint32 lastUploadMs_ = 0;  // SDL's ticks
};
