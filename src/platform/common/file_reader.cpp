#include "file_reader.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

bool readRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>& bytes) {
  // Only allocations can throw here; a reader that cannot get memory simply did not read.
  try {
    std::error_code error;
    // A directory, a device or a pipe with the file's name holds no picture; a pipe could even
    // keep the read waiting forever.
    if (!std::filesystem::is_regular_file(path, error)) {
      return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
      return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      return false;
    }
    bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes)));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The file may have shrunk since its size was taken; what arrived is what there is.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
