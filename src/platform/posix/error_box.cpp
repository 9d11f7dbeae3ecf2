// POSIX: the line went to standard error, which the terminal or the desktop's log shows.

#include "error_box.h"

void showErrorBox(const std::string& /*title*/, const std::string& /*line*/) {}
