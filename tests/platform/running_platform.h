#pragma once
// The whole desktop platform in this process, its window thread running and its window open on a
// blank screen, as the game finds it once main has started it.

#include <gtest/gtest.h>

#include <chrono>

#include "sdl_platform.h"
#include "testing.h"

class RunningSdlPlatform : public testing::Test {
 protected:
  // A window thread whose wait between passes is bounded only after half a minute: whatever
  // shows, or ends, well before that was woken, however loaded the machine.
  static constexpr std::chrono::seconds longIdleBound{30};

  void SetUp() override {
    resetScreenAndKeys();
    installPlatform(platform);
    openScreen(400, 400, 32, 1, false);
  }

  SdlPlatform platform{"/opt/games/snake", longIdleBound};
};
