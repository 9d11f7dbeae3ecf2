#pragma once
// The files the program brings along, built into it: a page has no file system to read them from.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The bytes of the file at path ("/Bonus.bmp"), or nothing for a file the program does not hold.
std::optional<std::span<const std::uint8_t>> embeddedFile(std::string_view path);
