#pragma once
// The desktop platform as the program's entry point sees it: a Platform, and nothing of SDL.

#include <memory>

#include "platform.h"

// The program's own path as it was started (argv[0]), for its name; nothing else of the command
// line is looked at.
std::unique_ptr<Platform> makeDesktopPlatform(const char* startedAs);
