#pragma once
// The seam between the services and the operating system. Each folder of src/platform implements
// it: the SDL window for the desktop, the browser page, and the headless twin of the tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens a window of the screen's size and starts showing the screen model in it.
  virtual Outcome openWindow(const std::string& caption) = 0;
  // Stops showing the screen and closes the window, if one is open; waits for the window's work
  // to end, so that nothing of it runs while the process ends.
  virtual void closeWindow() = 0;
  // Seconds since a fixed origin.
  virtual double secondsNow() = 0;
  // Pauses the game; milliseconds is always positive.
  virtual void sleepMs(std::int32_t milliseconds) = 0;
  // Returns once a key may have been queued; waking without one is allowed.
  virtual void waitForKeyQueued() = 0;
  // The directory the executable lies in, links resolved, without a trailing separator ("" for
  // the root); nothing when it cannot be known.
  virtual std::optional<std::string> executableDirectory() = 0;
  // The executable's file name without directory and extension.
  virtual std::string programName() = 0;
  // Reads at most maxBytes of the regular file at path; false when it cannot be read at once.
  virtual bool readFile(const std::string& path, std::size_t maxBytes,
                        std::vector<std::uint8_t>& bytes) = 0;
  // Tells the player, in one line, why the program cannot go on.
  virtual void reportError(const std::string& line) = 0;
  [[noreturn]] virtual void endProcess(int status) = 0;
};

// Installs the platform every service uses from now on; the caller keeps it alive.
void installPlatform(Platform& platform);
Platform& platform();
