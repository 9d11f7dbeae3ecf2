#pragma once
// SDL's video started on a display the player can see, with the window systems' guards in place.
// The start-up guard stays until windowSystems().endStartUp(), once the window is open or failed
// to open.

#include <string>

#include "outcome.h"

// Starts SDL's video, or says in one line why no window could show; programName names the
// program in the line that a display lost later prints. SDL is to be shut down either way.
Outcome startVideo(const std::string& programName);
