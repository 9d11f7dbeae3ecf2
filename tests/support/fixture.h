#pragma once
// A test with freshly reset services on the headless platform, the assets as the sprites.

#include <gtest/gtest.h>

#include <optional>

#include "board.h"
#include "headless.h"

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices(platform);
    platform.setExecutablePath(assetsDirectory() + "/snake");
  }

  // Starts the program as main does and runs it until it ends; the status it ended with, or
  // nothing when the stop time came first.
  std::optional<int> runProgram() {
    try {
      openScreen(screenWidth, screenHeight, 32, 1, false);
      runMenu();
    } catch (const ProgramEnded& ended) {
      return ended.status;
    } catch (const StopRun&) {
    }
    return std::nullopt;
  }

  HeadlessPlatform platform;
};
