// Windows: a windowed program's standard streams lead nowhere unless a console gives them, and
// no display library there writes to them; there is nothing to guard or to keep quiet.

#include "standard_error.h"

#include <cstdio>

void openMissingStandardStreams() {}

std::string captureStandardError(const std::function<void()>& probe) {
  probe();
  return {};
}

void writeToStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
