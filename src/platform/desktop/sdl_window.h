#pragma once
// The game's window on SDL: creating it, showing the screen model's rows on its surface, turning
// its events into keys, and full screen. Every call comes from the one thread that created it.

#include <SDL.h>

#include <string>
#include <vector>

#include "fullscreen_layout.h"
#include "fullscreen_switch.h"
#include "gamepads.h"
#include "outcome.h"
#include "screen_model.h"
#include "touch_gestures.h"

class SdlWindow final : public RefreshTarget {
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
  void present() override;
  void applyCaption(const std::string& caption) override;
  void handleEvents() override;

 private:
  // Starts SDL's video, opens the window and lays out its first surface.
  Outcome openWindow(const std::string& caption);
  void handleEvent(const SDL_Event& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void followManagerIntoFullScreen();
  void handleFinger(const SDL_TouchFingerEvent& event);
  void setFullScreen(bool on);
  void layOut(SDL_Surface* surface);
  void relayoutIfNeeded();

  SDL_Window* window_ = nullptr;
  std::vector<SDL_Rect> pendingRects_;
  std::vector<Uint8> rowBuffer_;
  FullScreenSwitch fullScreen_;
  int toggleRequests_ = 0;  // Alt+Enter presses of this pass
  // The surface the layout was made for; a pointer only compared, as SDL may free the surface.
  SDL_Surface* laidOut_ = nullptr;
  int laidOutWidth_ = 0;
  int laidOutHeight_ = 0;
  PictureLayout layout_;
  bool relayoutPending_ = false;
  bool relaidOut_ = false;
  bool presentWhole_ = false;
  Gamepads gamepads_;
  TouchGestures touches_;
  Uint32 lastUploadMs_ = 0;  // SDL's ticks
};
