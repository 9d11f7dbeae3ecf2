#pragma once
// A test with freshly reset services on the headless platform, the assets as the sprites.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "board.h"
#include "headless.h"
#include "testing.h"

// A fresh directory of its own under the temporary one: test runs from several build trees may
// share the machine.
inline std::filesystem::path freshTemporaryDirectory(const std::string& prefix) {
  std::random_device random;
  std::filesystem::path dir;
  do {
    dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
  } while (!std::filesystem::create_directory(dir));
  return dir;
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices(platform);
    platform.setExecutablePath(assetsDirectory() + "/snake");
  }

  // A fresh program whose virtual clock starts at the second given, which fixes what
  // reseed(secondsNow()) gives; the sprites stay where they were.
  void restartAt(double startSecond) {
    const std::string path = platform.executablePath();
    platform = HeadlessPlatform(startSecond);
    platform.setExecutablePath(path);
    resetServices(platform);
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
