#pragma once
// Names from the environment and words of libraries, safe to print on one line.

#include <cstdio>
#include <string>
#include <string_view>

// The text in double quotes, with the quote, the backslash and every byte outside printable
// ASCII written as an escape, so that whatever a name holds stays on one line and sends no
// control sequence to the terminal.
inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}
