#pragma once
// Text from outside the program made fit for one line on a terminal.

#include <string>
#include <string_view>

// The text with the backslash, the double quote and every byte outside printable ASCII written
// as an escape (\n, \t, \xNN), so that whatever it holds stays on one line and sends no control
// sequence to the terminal. Printable ASCII stays as it is.
std::string escapedText(std::string_view text);
