#pragma once
// The headless twin of the window: no window, a virtual clock that moves only inside sleeps, keys
// scripted to arrive at virtual times, and a copy of what the window would show.

#include <array>
#include <cstdint>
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

class HeadlessPlatform final : public Platform, private RefreshTarget {
 public:
  static constexpr int passIntervalMs = 10;

  // Virtual time starts at startSeconds, which fixes what reseed(secondsNow()) gives.
  explicit HeadlessPlatform(double startSeconds = 1000.0);

  void setExecutablePath(std::string path) { executablePath_ = std::move(path); }
  void failOpen(std::string reason) { openFailure_ = std::move(reason); }
  void script(std::vector<ScriptedKey> keys);
  void stopAt(std::int64_t ms) { stopAtMs_ = ms; }
  std::int64_t nowMs() const { return nowMs_; }

  // What the window shows: the rows uploaded by the refresh passes so far.
  Color presentedPixel(int x, int y) const {
    return presented_[static_cast<std::size_t>(y) * screenWidth + static_cast<std::size_t>(x)];
  }
  const std::string& windowCaption() const { return windowCaption_; }
  bool windowOpen() const { return windowOpen_; }

  bool openWindow(const std::string& caption, std::string& error) override;
  void closeWindow() override { windowOpen_ = false; }
  double secondsNow() override { return startSeconds_ + static_cast<double>(nowMs_) / 1000.0; }
  void sleepMs(std::int32_t milliseconds) override;
  // Moves the clock on to the next scripted key, or to the stop time when none is left.
  void waitForKeyQueued() override;
  std::string executablePath() override { return executablePath_; }
  [[noreturn]] void endProcess(int status) override { throw ProgramEnded{status}; }

 private:
  void deliverDueKeys();
  void uploadRows(int firstRow, int rowCount, const Color* pixels) override;
  void present() override {}
  void applyCaption(const std::string& caption) override { windowCaption_ = caption; }
  void handleEvents() override {}

  double startSeconds_;
  std::int64_t nowMs_ = 0;
  std::int64_t nextPassMs_ = passIntervalMs;
  std::int64_t stopAtMs_ = 3'600'000;
  std::vector<ScriptedKey> keys_;
  std::size_t nextKey_ = 0;
  std::string executablePath_;
  std::string openFailure_;
  bool windowOpen_ = false;
  std::string windowCaption_;
  std::array<Color, static_cast<std::size_t>(screenWidth) * screenHeight> presented_{};
};

// Puts every service back to the state of a freshly started program and installs the platform.
void resetServices(HeadlessPlatform& platform);
