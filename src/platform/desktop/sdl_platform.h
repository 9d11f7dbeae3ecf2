#pragma once
// The desktop platform: the standard library's clock and sleep, SDL's base path, and the window
// on a thread of its own.

#include <chrono>
#include <string>

#include "platform.h"
#include "window_thread.h"

class SdlPlatform final : public Platform {
 public:
  // The program's own path as it was started (argv[0]), for its name; nothing else of the command
  // line is looked at.
  // idleBound: the longest the window thread sleeps when nothing happens.
  explicit SdlPlatform(const char* startedAs,
                       std::chrono::milliseconds idleBound = WindowThread::defaultIdleBound);

  Outcome openWindow(const std::string& caption) override;
  void closeWindow() override { window_.close(); }
  double secondsNow() override;
  void sleepMs(std::int32_t milliseconds) override;
  void waitForKeyQueued() override;
  std::optional<std::string> executableDirectory() override;
  std::string programName() override { return programName_; }
  bool readFile(const std::string& path, std::size_t maxBytes,
                std::vector<std::uint8_t>& bytes) override;
  void reportError(const std::string& line) override;
  [[noreturn]] void endProcess(int status) override;

 private:
  std::string programName_;
  WindowThread window_;
};
