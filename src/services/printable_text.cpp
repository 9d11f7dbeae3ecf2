/*
 * Builds the escaped copy in one pass over the bytes, so a multi-byte UTF-8 character becomes
 * several \xNN groups.
 */
#include "printable_text.h"

std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, 0xE9 would be negative; unsigned, its digit indexes are 14 and 9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      constexpr std::string_view hexDigits = "0123456789abcdef";
      out += "\\x";
      out += hexDigits[byte >> 4];
      out += hexDigits[byte & 0xFU];
    } else {
      out += c;
    }
  }
  return out;
}
