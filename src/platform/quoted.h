#pragma once
// Names from the environment and words of libraries, safe to print on one line.

#include <string>
#include <string_view>

#include "printable_text.h"

// The text in double quotes, escaped as escapedText does.
inline std::string quoted(std::string_view text) {
  return '"' + escapedText(text) + '"';
}
