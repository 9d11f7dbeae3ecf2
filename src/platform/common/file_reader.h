#pragma once
// Reading a small file whole, shared by the platforms that have a file system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads at most maxBytes of the regular file at path into bytes; false when it cannot be read.
bool readRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>& bytes);
