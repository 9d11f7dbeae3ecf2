// POSIX descriptors: the standard streams are descriptors 0 to 2 whatever the C library thinks.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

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
  // A pipe needs no file system, which may be read-only or full where a scratch file would go.
  // Its end that is written does not block: a library that writes more than the pipe holds loses
  // the rest instead of stopping the probe.
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int ends[2] = {-1, -1};
  if (saved < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (saved >= 0) {
      close(saved);
    }
    probe();
    return {};
  }
  std::fflush(stderr);
  // A capture inside a capture keeps the outer one's way to the real standard error.
  const int outer = ownStandardError.exchange(-1);
  ownStandardError = outer >= 0 ? outer : saved;
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  probe();
  std::fflush(stderr);
  // A write that found the pipe full marked the stream as failed; that is no failure of ours.
  std::clearerr(stderr);
  dup2(saved, STDERR_FILENO);  // closes the last way into the pipe
  ownStandardError = outer;
  close(saved);
  std::string written;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    written.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  return written;
}

std::string descriptorShortage(int needed) {
  // Counted by taking free numbers one by one, up to the number needed, and giving them back.
  std::vector<int> taken;
  for (int fd; static_cast<int>(taken.size()) < needed &&
               (fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0;) {
    taken.push_back(fd);
  }
  const int found = static_cast<int>(taken.size());
  for (const int fd : taken) {
    close(fd);
  }
  struct rlimit limit {};
  if (found >= needed || getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return {};
  }
  return "the process may have only " + std::to_string(limit.rlim_cur) +
         " files open at once (RLIMIT_NOFILE), too few for the window";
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
