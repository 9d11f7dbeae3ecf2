#pragma once
// Why no window could open, said on one line for the person who started the program.

#include <string>
#include <string_view>

#include "quoted.h"

// Why no display could be reached, found by each window system the game knows from the
// environment and, for X, by asking its server. What SDL reported stands in when none tells.
std::string whyNoDisplay(std::string_view sdlError);

// Why no window could be made on the display that SDL's video driver by that name reached: that
// display gone meanwhile, or else the line given.
std::string whyNoWindow(std::string_view driver, const std::string& otherwise);
