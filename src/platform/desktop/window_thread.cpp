#include "window_thread.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "standard_error.h"
#include "window_system.h"

namespace {

// A pass that itself left rows to show (a new layout after a size change) comes back this soon.
constexpr int passIntervalMs = 10;

}  // namespace

Outcome WindowThread::open(const std::string& programName, const std::string& caption) {
  std::promise<Outcome> opened;
  std::future<Outcome> result = opened.get_future();
  std::promise<void> finished;
  finished_ = finished.get_future();
  stop_ = false;
  try {
    thread_ =
        std::thread([this, programName, caption, &opened, done = std::move(finished)]() mutable {
          run(programName, caption, opened);
          done.set_value();
        });
  } catch (const std::system_error& failure) {
    // Out of processes or of memory for the thread's stack: the window needs a thread of its own.
    return Outcome::failure(std::string("no thread could be started to run it (") + failure.what() +
                            ")");
  }
  // The window thread may be stuck inside SDL, waiting for a Wayland compositor that died; this
  // thread looks after the connection meanwhile.
  constexpr std::chrono::milliseconds connectionCheckInterval{100};
  while (result.wait_for(connectionCheckInterval) != std::future_status::ready) {
    windowSystems().checkConnection();
  }
  Outcome outcome = result.get();
  if (!outcome) {
    thread_.join();
  }
  return outcome;
}

void WindowThread::close() {
  if (!thread_.joinable()) {
    return;
  }
  stop_ = true;
  pushWakeEvent();
  if (stuckOnDestroyedWindow()) {
    thread_.detach();
    return;
  }
  thread_.join();
}

// SDL 3 may take a window that another program destroyed for one shown again and wait without end
// for the server to map it. The thread's own end comes within milliseconds otherwise, so two
// seconds tell the one from the other.
bool WindowThread::stuckOnDestroyedWindow() {
  constexpr std::chrono::seconds longestEnd{2};
  return windowSystems().windowDestroyedByOthers() &&
         finished_.wait_for(longestEnd) != std::future_status::ready;
}

void WindowThread::run(const std::string& programName, const std::string& caption,
                       std::promise<Outcome>& opened) {
  // What the libraries print while they look for a display would only stand beside our own
  // line, or be noise when the window opens. With too few descriptors left the window could not
  // open, nor could their words be kept off standard error while they found that out.
  const std::string shortage = descriptorShortage(descriptorsForTheWindow);
  Outcome created = Outcome::failure(shortage);
  if (shortage.empty()) {
    captureStandardError([&] { created = window_.create(programName, caption); });
  }
  if (created) {
    created = startAcceptingWakes();
  }
  const bool ok = static_cast<bool>(created);
  opened.set_value(std::move(created));
  if (ok) {
    while (!stop_) {
      theScreen().refreshPass(*this);
      // A close may have come during the pass, whose events then took its wake along: it set
      // stop_ before it pushed the wake, so the thread ends here instead of sitting out the wait.
      if (stop_) {
        break;
      }
      // A pass with nothing changed uploads and presents nothing; the wait leaves the event
      // that ended it in the queue for the next pass.
      SDL_WaitEventTimeout(nullptr,
                           window_.needsAnotherPass()
                               ? passIntervalMs
                               : window_.longestWaitMs(static_cast<int>(idleBound_.count())));
    }
    stopAcceptingWakes();
  }
  window_.destroy();
}

Outcome WindowThread::startAcceptingWakes() {
  wakeEventType_ = SDL_RegisterEvents(1);
  if (wakeEventType_ == static_cast<Uint32>(-1)) {
    // Nothing else wakes the thread: every drawing would show only after the idle bound.
    return Outcome::failure("SDL has no event type left for waking the window");
  }
  {
    const std::lock_guard lock(wakeMutex_);
    acceptingWakes_ = true;
  }
  theScreen().setChangeListener(this);
  return Outcome::success();
}

// After this no wake reaches SDL, so SDL can be shut down while the game's thread still draws.
void WindowThread::stopAcceptingWakes() {
  theScreen().setChangeListener(nullptr);
  const std::lock_guard lock(wakeMutex_);
  acceptingWakes_ = false;
}

void WindowThread::screenChanged() {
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

void WindowThread::handleEvents() {
  window_.handleEvents();
  // Cleared under the screen lock, after this pass took its rows and its wake events: whatever
  // is drawn from now on is not shown yet and must wake the thread again.
  wakePending_ = false;
}
