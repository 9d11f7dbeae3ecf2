// Gamepads on the desktop, through SDL's virtual joystick: a controller as SDL's game-controller
// API sees one, plugged in and out while the window runs.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "input_mapping.h"
#include "key_queue.h"
#include "running_platform.h"
#include "screen_model.h"
#include "sdl_platform.h"
#include "sdl_window.h"
#include "testing.h"

namespace {

// The dummy driver's window never has the keyboard focus, without which SDL's controllers are
// silent by default; a player's window has it while played.
void letControllersSpeakWithoutFocus() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

// A controller with every button and axis of SDL's game-controller layout, and the test's own
// handle on it to move them.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    deviceIndex_ = SDL_JoystickAttachVirtualEx(&desc);
    handle_ = deviceIndex_ >= 0 ? SDL_JoystickOpen(deviceIndex_) : nullptr;
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  ~VirtualPad() { unplug(); }

  bool attached() const { return handle_ != nullptr; }
  void button(SDL_GameControllerButton which, bool down) {
    SDL_JoystickSetVirtualButton(handle_, which, down ? 1 : 0);
  }
  void axis(SDL_GameControllerAxis which, double deflection) {
    SDL_JoystickSetVirtualAxis(handle_, which, static_cast<Sint16>(deflection * SDL_MAX_SINT16));
  }
  void unplug() {
    if (handle_ != nullptr) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(handle_);
      SDL_JoystickClose(handle_);
      handle_ = nullptr;
      for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
          SDL_JoystickDetachVirtual(index);
        }
      }
    }
  }

 private:
  int deviceIndex_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

// Often enough to steer by while the game moves, seldom while the picture stands: each wake of the
// window's thread is most of a pass's cost. Without a controller nothing needs reading at all.
TEST(WindowWait, ControllersAreReadEvery30MsWhileThePictureMovesAnd100MsWhileItStands) {
  const struct {
    const char* what;
    int idleMs;
    bool controllerOpen;
    Uint32 sinceDrawnMs;
    int longestMs;
  } cases[] = {
      {"no controller, a game", 1000, false, 0, 1000},
      {"no controller, the menu", 1000, false, 60'000, 1000},
      {"a controller, just drawn", 1000, true, 0, 30},
      {"a controller, a slow game's tick", 1000, true, 999, 30},
      {"a controller, the picture standing", 1000, true, 1000, 100},
      {"a controller, long standing", 1000, true, 3'600'000, 100},
      {"a shorter idle bound stays", 20, true, 0, 20},
      {"a shorter idle bound, standing", 50, true, 5000, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(longestWindowWaitMs(c.idleMs, c.controllerOpen, c.sinceDrawnMs), c.longestMs)
        << c.what;
  }
}

class GamepadTest : public testing::Test {
 protected:
  void SetUp() override {
    letControllersSpeakWithoutFocus();
    resetScreenAndKeys();
    const Outcome created = window.create("snake", "snake");
    ASSERT_TRUE(created) << created.reason();
    pad.emplace();
    ASSERT_TRUE(pad->attached()) << SDL_GetError();
    theScreen().refreshPass(window);  // the window opens the controller as it arrives
    ASSERT_LT(window.longestWaitMs(1000), 1000) << "no controller open";
  }
  void TearDown() override {
    pad.reset();
    window.destroy();
  }

  // The keys one pass of the window queues.
  std::vector<Key> keysOfAPass() {
    theScreen().refreshPass(window);
    std::vector<Key> keys;
    for (Key key = readKey(); key != Key::None; key = readKey()) {
      keys.push_back(key);
    }
    return keys;
  }

  SdlWindow window;
  std::optional<VirtualPad> pad;
};

TEST_F(GamepadTest, ButtonsQueueTheirKeysOnPressOnly) {
  using Keys = std::vector<Key>;
  const struct {
    SDL_GameControllerButton button;
    Keys keys;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, {Key::F1}},
      {SDL_CONTROLLER_BUTTON_B, {Key::Escape}},
      {SDL_CONTROLLER_BUTTON_BACK, {Key::Escape}},
      {SDL_CONTROLLER_BUTTON_START, {Key::Enter}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {Key::Up}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {Key::Down}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {Key::Left}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {Key::Right}},
      {SDL_CONTROLLER_BUTTON_X, {}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},
  };
  for (const auto& c : cases) {
    pad->button(c.button, true);
    EXPECT_EQ(keysOfAPass(), c.keys) << SDL_GameControllerGetStringForButton(c.button);
    pad->button(c.button, false);
    EXPECT_EQ(keysOfAPass(), Keys{}) << SDL_GameControllerGetStringForButton(c.button);
  }
}

TEST_F(GamepadTest, TheLeftStickSteersOncePerPushAndTheRightOneNot) {
  using Keys = std::vector<Key>;
  pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 0.2);  // inside the dead zone
  EXPECT_EQ(keysOfAPass(), Keys{});
  pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 0.9);
  EXPECT_EQ(keysOfAPass(), Keys{Key::Right});
  pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
  EXPECT_EQ(keysOfAPass(), Keys{});
  pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -0.9);
  EXPECT_EQ(keysOfAPass(), Keys{Key::Up});
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, -1.0);
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTY, 1.0);
  EXPECT_EQ(keysOfAPass(), Keys{});
}

TEST_F(GamepadTest, AControllerPulledOutQueuesNothingAndOnePluggedInAnewSteers) {
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);  // held as it goes
  pad.reset();
  theScreen().refreshPass(window);
  theScreen().refreshPass(window);
  EXPECT_EQ(window.longestWaitMs(1000), 1000) << "the controller is still counted open";
  EXPECT_EQ(readKey(), Key::None);
  pad.emplace();
  theScreen().refreshPass(window);
  pad->button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(keysOfAPass(), std::vector<Key>{Key::F1});
}

// The key the game reads within a generous deadline, None if it reads none.
Key keyWithin(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (const Key key = readKey(); key != Key::None) {
      return key;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Key::None;
}

class GamepadPlatform : public RunningSdlPlatform {
 protected:
  void SetUp() override {
    letControllersSpeakWithoutFocus();
    RunningSdlPlatform::SetUp();
  }
};

// The whole platform with its window thread: a controller plugged in while the menu waits is read
// without any other event to wake the window, and pulling it out mid-game neither ends the program
// nor stops the keyboard's keys.
TEST_F(GamepadPlatform, ControllersComeAndGoWhileTheWindowRuns) {
  constexpr auto generous = std::chrono::milliseconds(3000);
  for (int round = 1; round <= 2; ++round) {
    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    // Until the window has seen the controller arrive, a press may fall before it opened it. A
    // press and a release are each held for several of the window's looks at the controller.
    Key key = Key::None;
    for (const auto end = std::chrono::steady_clock::now() + generous;
         key == Key::None && std::chrono::steady_clock::now() < end;) {
      pad.button(SDL_CONTROLLER_BUTTON_START, true);
      key = keyWithin(std::chrono::milliseconds(100));
      pad.button(SDL_CONTROLLER_BUTTON_START, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(key, Key::Enter) << round;
    // Its next press is read at the window's pace for controllers, with nothing else to wake it.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(keyWithin(generous), Key::Down) << round;
    pad.unplug();
    queueKey(Key::Up);  // as the keyboard would, after the controller is gone
    EXPECT_EQ(keyWithin(generous), Key::Up) << round;
    EXPECT_EQ(keyWithin(std::chrono::milliseconds(200)), Key::None) << round;
  }
  platform.closeWindow();
}

}  // namespace
