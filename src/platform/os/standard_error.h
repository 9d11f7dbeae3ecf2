#pragma once
// Standard error as the program's own: always there, and free of what libraries print while the
// display is being probed.

#include <functional>
#include <string>
#include <string_view>

// Opens /dev/null on each of descriptors 0 to 2 that the program was started without. Left
// closed, the next file opened would take its number: the display's connection could become
// descriptor 2, and a message meant for standard error would be written into it.
void openMissingStandardStreams();

// Runs the probe with standard error sent into a pipe, puts it back, and returns what was written
// meanwhile (as much as the pipe holds). If no pipe can be had, the probe runs with standard error
// as it is.
std::string captureStandardError(const std::function<void()>& probe);

// Why fewer than needed more descriptors can be opened, in words for the line that says why the
// window cannot open; "" when there are enough.
std::string descriptorShortage(int needed);

// Descriptors a window takes at the least while it opens, beyond the standard streams: two
// connections to the display (SDL keeps a second one for its own requests) and two that keep the
// libraries' words off standard error meanwhile.
constexpr int descriptorsForTheWindow = 4;

// Writes the text to the program's own standard error at once, also while a probe's output is
// being captured: for the last words of a program that ends right after them.
void writeToStandardError(std::string_view text);
