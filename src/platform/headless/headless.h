#pragma once
// The headless twin of the window: no window, a virtual clock that moves only inside sleeps, keys
// scripted to arrive at virtual times, and a copy of what the window would show. Its passes run
// when the desktop's window thread would wake for one, at the earliest moment it could: at once
// on each change notice, at each scripted key, and after the idle bound when nothing else
// happened; so the game's batches under the lock, and its notices, are held to what the real
// window needs of them.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"
#include "screen_model.h"
#include "services.h"

struct ScriptedKey {
  std::int64_t atMs;  // virtual milliseconds since the start of the run
  Key key;
};

// Thrown where the real program would end its process.
struct ProgramEnded {
  int status;
};

// Thrown when the virtual clock reaches the stop time, so that no script can run for ever.
struct StopRun {};

// Thrown when the game pauses or waits while it holds the screen lock: the real window would
// stop showing and stop taking keys there, and the game would wait for ever.
struct LockHeldWhileWaiting : std::logic_error {
  LockHeldWhileWaiting()
      : std::logic_error("the game waits while holding the screen lock; the window would freeze") {}
};

class HeadlessPlatform final : public Platform,
                               private RefreshAndEventTarget,
                               private ChangeListener {
 public:
  static constexpr std::int64_t idleBoundMs = idleRefreshBound.count();

  // Virtual time starts at startSeconds, which fixes what reseed(secondsNow()) gives.
  explicit HeadlessPlatform(double startSeconds = 1000.0);
  HeadlessPlatform(const HeadlessPlatform&) = default;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = default;
  // The screen outlives every platform: it must not tell a platform that is gone.
  ~HeadlessPlatform() override;

  // The executable's path as the real platform would find it: its directory and name follow
  // from it; empty for a path that cannot be known.
  void setExecutablePath(std::string path) { executablePath_ = std::move(path); }
  const std::string& executablePath() const { return executablePath_; }
  void failOpen(std::string reason) { openFailure_ = std::move(reason); }
  void script(std::vector<ScriptedKey> keys);
  void stopAt(std::int64_t ms) { stopAtMs_ = ms; }
  std::int64_t nowMs() const { return nowMs_; }

  // What the window shows: the rows uploaded by the refresh passes so far.
  Color presentedPixel(int x, int y) const {
    return presented_[static_cast<std::size_t>(y) * screenWidth + static_cast<std::size_t>(x)];
  }
  const std::string& windowCaption() const { return windowCaption_; }
  // How many pictures the window has presented: one per pass that had rows to show.
  int presentCount() const { return presentCount_; }
  bool windowOpen() const { return windowOpen_; }
  // Every path the program asked to read, in order.
  const std::vector<std::string>& pathsRead() const { return pathsRead_; }
  // The lines the program reported as it would on standard error.
  const std::vector<std::string>& reportedErrors() const { return reportedErrors_; }

  Outcome openWindow(const std::string& caption) override;
  void closeWindow() override;
  double secondsNow() override { return startSeconds_ + static_cast<double>(nowMs_) / 1000.0; }
  // Moves the clock on; at each scripted key's time, and once the idle bound has passed since
  // the last pass, a refresh pass runs as the window's would, and the keys due by then are
  // queued inside it.
  void sleepMs(std::int32_t milliseconds) override;
  // Moves the clock on to the next scripted key, or to the stop time when none is left.
  void waitForKeyQueued() override;
  std::optional<std::string> executableDirectory() override;
  std::string programName() override;
  bool readFile(const std::string& path, std::size_t maxBytes,
                std::vector<std::uint8_t>& bytes) override;
  void reportError(const std::string& line) override { reportedErrors_.push_back(line); }
  [[noreturn]] void endProcess(int status) override { throw ProgramEnded{status}; }

 private:
  void deliverDueKeys();
  bool keyDue() const;
  void pass();
  // The game drew, or unlocked the screen with something drawn: the window wakes at once.
  void screenChanged() override;
  void uploadRows(int firstRow, int rowCount, const Color* pixels) override;
  void present() override { ++presentCount_; }
  void applyCaption(const std::string& caption) override { windowCaption_ = caption; }
  void handleEvents() override { deliverDueKeys(); }

  double startSeconds_;
  std::int64_t nowMs_ = 0;
  std::int64_t lastPassMs_ = 0;
  std::int64_t stopAtMs_ = 3'600'000;
  std::vector<ScriptedKey> keys_;
  std::size_t nextKey_ = 0;
  std::string executablePath_;
  std::string openFailure_;
  bool windowOpen_ = false;
  std::string windowCaption_;
  int presentCount_ = 0;
  std::vector<std::string> pathsRead_;
  std::vector<std::string> reportedErrors_;
  std::array<Color, static_cast<std::size_t>(screenWidth) * screenHeight> presented_{};
};
