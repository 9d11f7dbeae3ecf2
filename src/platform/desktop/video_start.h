#pragma once
// SDL's video started on a display the player can see, with the window systems' guards in place.

#include <string>

#include "outcome.h"

// Starts SDL's video, or says in one line why no window could show; programName names the
// program in the line that a display lost later prints. SDL is to be shut down either way, under
// a StartUpGuard of its own. Called under a StartUpGuard, held until the window has its first
// surface.
Outcome startVideo(const std::string& programName);

// The window systems' start-up guard for as long as it lives (beginStartUp to endStartUp): SDL
// 2.26 can crash anywhere from its video's start to the window shown when a compositor goes
// away meanwhile, and in its clean-up after a start that the compositor's going made fail; 2.32
// making the window's renderer for its surface.
class StartUpGuard {
 public:
  StartUpGuard();
  ~StartUpGuard();
  StartUpGuard(const StartUpGuard&) = delete;
  StartUpGuard& operator=(const StartUpGuard&) = delete;
  StartUpGuard(StartUpGuard&&) = delete;
  StartUpGuard& operator=(StartUpGuard&&) = delete;
};
