// POSIX descriptors: the standard streams are descriptors 0 to 2 whatever the C library thinks.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "standard_error.h"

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
  dup2(fileno(scratch.get()), STDERR_FILENO);
  probe();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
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
