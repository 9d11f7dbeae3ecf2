#pragma once
// The one line that ends the program, shown also to a player who started it without a terminal.

#include <string>

// Shows the line in a box of the system's own, where a program started from the desktop has no
// standard error anyone sees; elsewhere the terminal has said it already, and this does nothing.
void showErrorBox(const std::string& title, const std::string& line);
