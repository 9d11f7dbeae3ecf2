// POSIX descriptors: the standard streams are descriptors 0 to 2 whatever the C library thinks.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "standard_error.h"

namespace {

// Standard error as the program was given it, while a capture has descriptor 2; -1 otherwise.
std::atomic<int> ownStandardError = -1;

}  // namespace

void openMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number is this one, since the ones below it are open by now. Children
      // inherit it like any standard stream, so no O_CLOEXEC.
      const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

std::string captureStandardError(const std::function<void()>& probe) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> scratch(std::tmpfile(), std::fclose);
  const int saved = scratch ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : -1;
  if (saved < 0) {
    probe();
    return {};
  }
  std::fflush(stderr);
  // A capture inside a capture keeps the outer one's way to the real standard error.
  const int outer = ownStandardError.exchange(-1);
  ownStandardError = outer >= 0 ? outer : saved;
  dup2(fileno(scratch.get()), STDERR_FILENO);
  probe();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  ownStandardError = outer;
  close(saved);
  // The scratch file's position moved with every write through descriptor 2, which shares it.
  std::rewind(scratch.get());
  std::string written;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, scratch.get())) > 0;) {
    written.append(buffer, n);
  }
  return written;
}

void writeToStandardError(std::string_view text) {
  const int own = ownStandardError.load();
  const int fd = own >= 0 ? own : STDERR_FILENO;
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}
