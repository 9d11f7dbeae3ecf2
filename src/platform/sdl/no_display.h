#pragma once
// Why no window could open, said on one line for the person who started the program.

#include <string>
#include <string_view>

// The text in double quotes, escaped as escapedText does.
std::string quoted(std::string_view text);

// Why no display could be reached, found from the environment and, for X, by asking its server,
// whose own words are kept off standard error. What SDL reported stands in when neither tells.
std::string whyNoDisplay(std::string_view sdlError);
