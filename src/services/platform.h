#pragma once
// The seam between the services and the operating system. The SDL window implements it for the
// real program; the tests implement it with a virtual clock and scripted keys.

#include <cstdint>
#include <string>

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens a window of the screen's size and starts showing the screen model in it. On failure
  // returns false with a reason a person can read.
  virtual bool openWindow(const std::string& caption, std::string& error) = 0;
  // Stops showing the screen and closes the window, if one is open; waits for the window thread.
  virtual void closeWindow() = 0;
  // Seconds since a fixed origin.
  virtual double secondsNow() = 0;
  // Pauses the calling thread; milliseconds is always positive.
  virtual void sleepMs(std::int32_t milliseconds) = 0;
  // Returns once a key may have been queued; waking without one is allowed.
  virtual void waitForKeyQueued() = 0;
  // The executable's full path, links resolved; empty if unknown.
  virtual std::string executablePath() = 0;
  [[noreturn]] virtual void endProcess(int status) = 0;
};

// Installs the platform every service uses from now on; the caller keeps it alive.
void installPlatform(Platform& platform);
Platform& platform();
