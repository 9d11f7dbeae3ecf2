// Windows: the standard library. Windows keeps no FIFOs or leases among its files, and opening a
// pipe or a console does not wait. A path that names no plain file (a device such as NUL, a
// folder) is refused by its status; and whatever the path leads to by the time it is opened is
// read only if one can seek in it, as one cannot in a pipe or a console, so no read can wait.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <utility>

#include "file_reader.h"

bool readRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>& bytes) {
  // The path is UTF-8, as SDL gives the executable's folder; Windows names files in UTF-16.
  const std::filesystem::path name(std::u8string(path.begin(), path.end()));
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    return false;
  }
  std::ifstream file(name, std::ios::binary);
  if (!file.seekg(0, std::ios::end)) {
    return false;
  }
  const std::streamoff size = file.tellg();
  if (size < 0 || !file.seekg(0)) {
    return false;
  }
  std::vector<std::uint8_t> data;
  try {
    data.resize(std::min(static_cast<std::size_t>(size), maxBytes));
  } catch (const std::bad_alloc&) {
    return false;  // a reader that cannot get the memory simply did not read
  }
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(file.gcount()));
  bytes = std::move(data);
  return true;
}
