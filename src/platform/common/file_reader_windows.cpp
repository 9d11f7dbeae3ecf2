// Windows: CreateFileW, GetFileType on that handle, ReadFile from it.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <new>
#include <utility>

#include "file_reader.h"

namespace {

// Closes the handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The path is UTF-8; Windows names files in UTF-16.
std::wstring widened(const std::string& path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      wide.data(), length);
  return wide;
}

// Reads until count bytes have come or the file ends; returns how many came.
std::size_t readUpTo(HANDLE file, std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    constexpr std::size_t largestRead = 1u << 30;
    DWORD n = 0;
    const auto ask = static_cast<DWORD>(std::min(count - got, largestRead));
    if (!ReadFile(file, into + got, ask, &n, nullptr) || n == 0) {
      break;
    }
    got += n;
  }
  return got;
}

}  // namespace

bool readRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>& bytes) {
  const std::wstring wide = widened(path);
  if (wide.empty()) {
    return false;
  }
  // Sharing everything keeps the open from failing while another program has the file open, and
  // from keeping that program out while we read.
  const Handle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return false;
  }
  // A named pipe or a console would make the read wait; only a file on disk is a picture.
  LARGE_INTEGER size{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
    return false;
  }
  std::vector<std::uint8_t> data;
  try {
    data.resize(std::min(static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0)), maxBytes));
  } catch (const std::bad_alloc&) {
    return false;  // a reader that cannot get the memory simply did not read
  }
  data.resize(readUpTo(file.get(), data.data(), data.size()));
  bytes = std::move(data);
  return true;
}
