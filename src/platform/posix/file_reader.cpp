// POSIX: open without blocking, fstat that descriptor, read from it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "file_reader.h"

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads until count bytes have come or the file ends; returns how many came.
std::size_t readUpTo(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

bool readRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>& bytes) {
  // O_NONBLOCK makes the open itself return at once: a FIFO without a writer would otherwise
  // wait for one, and a file under another process's lease would wait until the lease is broken.
  // A plain file read afterwards is not affected by the flag.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    return false;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  std::vector<std::uint8_t> data;
  try {
    data.resize(std::min(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), maxBytes));
  } catch (const std::bad_alloc&) {
    return false;  // a reader that cannot get the memory simply did not read
  }
  data.resize(readUpTo(file.get(), data.data(), data.size()));
  bytes = std::move(data);
  return true;
}
