#pragma once
// The seam between the services and the operating system. Each folder of src/platform implements
// it: the SDL window for the desktop, the browser page, and the headless twin of the tests.
//
// What every home promises, so that the game runs by the same rules on each (the table of cases
// in tests/contract checks it on all of them):
// - A pause lasts the whole time asked. Keys that arrive meanwhile are queued, and neither they
//   nor a close request end it early, whatever the key.
// - A wait for a key ends on a key queued since the last read or wait, and leaves that key
//   queued for the next read; a key queued before does not end it.
// - Keys reach the queue in the order they were pressed.
// - A request to close the window queues Close; it ends a wait, not a pause.
// - What the game draws while it holds the screen lock shows only after the unlock, as one
//   picture; a refresh with nothing changed presents nothing.
// - While the player cannot see the game (a hidden browser tab), it either keeps its pace or
//   stands still until it is seen again: it never runs on at another speed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

// The name a program started without one of its own goes by.
inline constexpr const char* fallbackProgramName = "snake";

// The name a program goes by whose file is at path: the file's name without its directory (after
// the last '/' or '\\') and without its last extension, as "snake" for "/usr/games/snake.bin";
// fallbackProgramName where that leaves nothing. A name starting with its only dot keeps it.
std::string programNameFromPath(std::string_view path);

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
  // Pauses the game for at least the milliseconds given, always positive; no key and no close
  // request ends it sooner. The window goes on queueing keys meanwhile.
  virtual void sleepMs(std::int32_t milliseconds) = 0;
  // Returns once a key may have been queued; waking without one is allowed. The one wait that a
  // key, or a close request, ends.
  virtual void waitForKeyQueued() = 0;
  // The directory the executable lies in, links resolved, without a trailing separator ("" for
  // the root); nothing when it cannot be known.
  virtual std::optional<std::string> executableDirectory() = 0;
  // The name the program goes by, never empty: its executable's, by programNameFromPath.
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
