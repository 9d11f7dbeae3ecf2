#include "window_thread.h"

#include <utility>

#include "standard_error.h"

namespace {

// The wait's timeout only bounds it, so that SDL still gets to its periodic chores (keeping the
// screen saver off).
constexpr int idleWaitMs = 1000;
// A pass that itself left rows to show (a new layout after a size change) comes back this soon.
constexpr int passIntervalMs = 10;

// The one open window, for the screen model's change listener, which is a plain function.
std::atomic<WindowThread*> openWindowThread = nullptr;

}  // namespace

std::string WindowThread::open(const std::string& programName, const std::string& caption) {
  std::promise<std::string> opened;
  std::future<std::string> result = opened.get_future();
  stop_ = false;
  thread_ =
      std::thread([this, programName, caption, &opened] { run(programName, caption, opened); });
  std::string error = result.get();
  if (!error.empty()) {
    thread_.join();
  }
  return error;
}

void WindowThread::close() {
  if (!thread_.joinable()) {
    return;
  }
  stop_ = true;
  pushWakeEvent();
  thread_.join();
}

void WindowThread::run(const std::string& programName, const std::string& caption,
                       std::promise<std::string>& opened) {
  // What the libraries print while they look for a display would only stand beside our own
  // line, or be noise when the window opens.
  std::string error;
  captureStandardError([&] { error = window_.create(programName, caption); });
  if (error.empty()) {
    startAcceptingWakes();
  }
  const bool ok = error.empty();
  opened.set_value(std::move(error));
  if (ok) {
    while (!stop_) {
      theScreen().refreshPass(*this);
      // A pass with nothing changed uploads and presents nothing; the wait leaves the event
      // that ended it in the queue for the next pass.
      SDL_WaitEventTimeout(
          nullptr, window_.needsAnotherPass() ? passIntervalMs : window_.longestWaitMs(idleWaitMs));
    }
    stopAcceptingWakes();
  }
  window_.destroy();
}

void WindowThread::startAcceptingWakes() {
  wakeEventType_ = SDL_RegisterEvents(1);
  {
    const std::lock_guard lock(wakeMutex_);
    acceptingWakes_ = wakeEventType_ != static_cast<Uint32>(-1);
  }
  openWindowThread = this;
  theScreen().setChangeListener(wakeTheOpenWindow);
}

// After this no wake reaches SDL, so SDL can be shut down while the game's thread still draws.
void WindowThread::stopAcceptingWakes() {
  theScreen().setChangeListener(nullptr);
  openWindowThread = nullptr;
  const std::lock_guard lock(wakeMutex_);
  acceptingWakes_ = false;
}

void WindowThread::wake() {
  if (!wakePending_.exchange(true)) {
    pushWakeEvent();
  }
}

void WindowThread::pushWakeEvent() {
  const std::lock_guard lock(wakeMutex_);
  if (acceptingWakes_) {
    SDL_Event event{};
    event.type = wakeEventType_;
    SDL_PushEvent(&event);
  }
}

void WindowThread::wakeTheOpenWindow() {
  if (WindowThread* thread = openWindowThread.load()) {
    thread->wake();
  }
}

void WindowThread::handleEvents() {
  window_.handleEvents();
  // Cleared under the screen lock, after this pass took its rows and its wake events: whatever
  // is drawn from now on is not shown yet and must wake the thread again.
  wakePending_ = false;
}
