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

// Runs the probe with standard error sent to a scratch file, puts it back, and returns what was
// written meanwhile. If no scratch file can be had, the probe runs with standard error as it is.
std::string captureStandardError(const std::function<void()>& probe);

// Writes the text to the program's own standard error at once, also while a probe's output is
// being captured: for the last words of a program that ends right after them.
void writeToStandardError(std::string_view text);
