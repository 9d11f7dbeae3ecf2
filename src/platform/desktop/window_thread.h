#pragma once
// The thread that owns the window: SDL wants every video call and the event pumping on the
// thread that started video, so the game's thread never calls SDL's video functions. Between
// passes it sleeps in SDL's event wait until the display has an event or the game has drawn.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "outcome.h"
#include "screen_model.h"
#include "sdl_window.h"

class WindowThread final : private RefreshAndEventTarget, private ChangeListener {
 public:
  // The longest the thread waits for an event or a wake between passes.
  static constexpr std::chrono::milliseconds defaultIdleBound = idleRefreshBound;

  explicit WindowThread(std::chrono::milliseconds idleBound = defaultIdleBound)
      : idleBound_(idleBound) {}
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;
  ~WindowThread() override { close(); }

  // Starts the thread and returns once the window exists, or with the reason it does not.
  Outcome open(const std::string& programName, const std::string& caption);
  // Stops the thread after its current pass and waits for it; the window is gone afterwards. A
  // thread still stuck inside SDL a while after another program destroyed its window is left
  // behind instead, for the process to end without it.
  void close();

 private:
  void run(const std::string& programName, const std::string& caption,
           std::promise<Outcome>& opened);
  bool stuckOnDestroyedWindow();
  // Fails when SDL has no event type left for the wakes.
  Outcome startAcceptingWakes();
  void stopAcceptingWakes();
  // From the game's thread, whenever something waits to be shown.
  void screenChanged() override;
  void pushWakeEvent();

  void uploadRows(int firstRow, int rowCount, const Color* pixels) override {
    window_.uploadRows(firstRow, rowCount, pixels);
  }
  void present() override { window_.present(); }
  void applyCaption(const std::string& caption) override { window_.applyCaption(caption); }
  void handleEvents() override;

  const std::chrono::milliseconds idleBound_;
  std::thread thread_;
  std::future<void> finished_;  // ready once the thread is through with SDL
  std::atomic<bool> stop_ = false;
  // One wake waiting at a time is enough: the pass it causes shows everything drawn until then.
  std::atomic<bool> wakePending_ = false;
  // Guards SDL's event queue against a wake pushed while the window thread tears SDL down.
  std::mutex wakeMutex_;
  bool acceptingWakes_ = false;
  Uint32 wakeEventType_ = 0;
  SdlWindow window_;  // touched only by the window thread
};
