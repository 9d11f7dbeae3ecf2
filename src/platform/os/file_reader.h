#pragma once
// Reading a small file whole, shared by the platforms that have a file system. The file is looked
// up once: opened without waiting, checked on what was opened, and read from that, so nothing can
// swap the path between a check and the read, and nothing found there can keep the game waiting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads at most maxBytes of the regular file at path into bytes (fewer if it is shorter or
// shrinks meanwhile). False, bytes untouched, when the file cannot be opened at once or is no
// plain file on disk: a pipe, a device, a directory, or one another process holds a lease on.
bool readRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>& bytes);
