#include "sdl_platform.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "desktop_platform.h"
#include "error_box.h"
#include "file_reader.h"
#include "key_queue.h"
#include "printable_text.h"
#include "standard_error.h"

namespace {

namespace fs = std::filesystem;

// Systems whose paths are written with backslashes (Windows) separate PATH's entries with ';'.
constexpr char pathListSeparator = fs::path::preferred_separator == '\\' ? ';' : ':';

// The file the program was started from, links resolved: a name without a directory was found
// through PATH. A link such as a command in /usr/games thus gives the name of the file it
// points to.
fs::path resolveStartedAs(const fs::path& startedAs) {
  std::error_code error;
  if (startedAs.has_parent_path()) {
    const fs::path resolved = fs::canonical(startedAs, error);
    return error ? startedAs : resolved;
  }
  const char* searchPath = std::getenv("PATH");
  std::string_view directories = searchPath != nullptr ? searchPath : "";
  while (!directories.empty()) {
    const std::size_t end = std::min(directories.find(pathListSeparator), directories.size());
    const fs::path candidate = fs::path(directories.substr(0, end)) / startedAs;
    if (fs::is_regular_file(candidate, error)) {
      const fs::path resolved = fs::canonical(candidate, error);
      return error ? candidate : resolved;
    }
    directories.remove_prefix(std::min(end + 1, directories.size()));
  }
  return startedAs;
}

}  // namespace

SdlPlatform::SdlPlatform(const char* startedAs, std::chrono::milliseconds idleBound)
    : programName_(
          programNameFromPath(startedAs != nullptr ? resolveStartedAs(startedAs).string() : "")),
      window_(idleBound) {
  // Before SDL opens anything, the display's connection above all.
  openMissingStandardStreams();
}

Outcome SdlPlatform::openWindow(const std::string& caption) {
  // The name the window's own last words go by, fit for a terminal like every line.
  return window_.open(escapedText(programName_), caption);
}

double SdlPlatform::secondsNow() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SdlPlatform::sleepMs(std::int32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SdlPlatform::waitForKeyQueued() {
  // The timeout only bounds a wait; a queued key wakes it at once.
  constexpr int longestWaitMs = 1000;
  waitUntilKeyQueued(longestWaitMs);
}

std::optional<std::string> SdlPlatform::executableDirectory() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) {
    return std::nullopt;
  }
  std::string directory = base;
  SDL_free(base);
  // SDL ends the directory with its separator, which the sprite names bring themselves.
  if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) {
    directory.pop_back();
  }
  return directory;
}

bool SdlPlatform::readFile(const std::string& path, std::size_t maxBytes,
                           std::vector<std::uint8_t>& bytes) {
  return readRegularFile(path, maxBytes, bytes);
}

void SdlPlatform::reportError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  showErrorBox(programName_, line);
}

void SdlPlatform::endProcess(int status) {
  std::exit(status);
}

std::unique_ptr<Platform> makeDesktopPlatform(const char* startedAs) {
  return std::make_unique<SdlPlatform>(startedAs);
}
