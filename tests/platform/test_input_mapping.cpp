// Touch and gamepads as the game's keys: the one table, swipes, the browser's standard buttons and
// the stick's dead zone and hysteresis.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "input_mapping.h"
#include "touch_gestures.h"

namespace {

TEST(InputMapping, EveryInputQueuesItsKey) {
  const struct {
    Input input;
    Key key;
  } cases[] = {
      {Input::Tap, Key::F1},
      {Input::SwipeUp, Key::Up},
      {Input::SwipeDown, Key::Down},
      {Input::SwipeLeft, Key::Left},
      {Input::SwipeRight, Key::Right},
      {Input::PauseButton, Key::Enter},
      {Input::EscapeButton, Key::Escape},
      {Input::PadUp, Key::Up},
      {Input::PadDown, Key::Down},
      {Input::PadLeft, Key::Left},
      {Input::PadRight, Key::Right},
      {Input::PadSouth, Key::F1},
      {Input::PadEast, Key::Escape},
      {Input::PadBack, Key::Escape},
      {Input::PadStart, Key::Enter},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keyForInput(c.input), c.key) << static_cast<int>(c.input);
  }
}

TEST(InputMapping, ASwipeGoesItsMainWay) {
  const struct {
    double dx;
    double dy;
    Input input;
  } cases[] = {
      {0, -20, Input::SwipeUp},     {3, 20, Input::SwipeDown},  {-20, 19, Input::SwipeLeft},
      {20, -19, Input::SwipeRight}, {-16, -16, Input::SwipeUp}, {16, 16, Input::SwipeDown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(swipeInput(c.dx, c.dy), c.input) << c.dx << ", " << c.dy;
  }
}

TEST(InputMapping, TheStandardGamepadsButtonsByIndex) {
  const struct {
    int index;
    std::optional<Input> input;
  } cases[] = {
      {0, Input::PadSouth}, {1, Input::PadEast},   {2, std::nullopt},  {3, std::nullopt},
      {8, Input::PadBack},  {9, Input::PadStart},  {12, Input::PadUp}, {13, Input::PadDown},
      {14, Input::PadLeft}, {15, Input::PadRight}, {16, std::nullopt}, {-1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standardGamepadButton(c.index), c.input) << c.index;
  }
}

// The presses a path of stick positions makes, from a stick at rest.
std::vector<Input> pressesAlong(const std::vector<std::pair<double, double>>& path) {
  StickSteering stick;
  std::vector<Input> presses;
  for (const auto& [x, y] : path) {
    if (const std::optional<Input> press = stick.moveTo(x, y)) {
      presses.push_back(*press);
    }
  }
  return presses;
}

TEST(StickSteering, OnePressPerPushPastTheThresholdAndNoChatter) {
  using In = std::vector<Input>;
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> path;
    In presses;
  } cases[] = {
      {"resting and drifting inside the threshold", {{0.1, -0.2}, {0.5, 0}, {0, 0.59}}, {}},
      {"each way",
       {{0.9, 0}, {0, 0}, {-0.9, 0}, {0, 0}, {0, -0.9}, {0, 0}, {0, 0.9}},
       {Input::PadRight, Input::PadLeft, Input::PadUp, Input::PadDown}},
      {"held past the threshold", {{0.7, 0}, {1, 0}, {0.8, 0.1}}, {Input::PadRight}},
      {"shaking about the threshold",
       {{0.61, 0}, {0.55, 0}, {0.65, 0}, {0.4, 0}, {0.7, 0}},
       {Input::PadRight}},
      {"back in the dead zone, then pushed again",
       {{0.7, 0}, {0.2, 0}, {0.7, 0}},
       {Input::PadRight, Input::PadRight}},
      {"a diagonal held", {{0.7, 0.68}, {0.68, 0.7}, {0.7, 0.7}}, {Input::PadRight}},
      {"rolled along the rim from right to up",
       {{1, 0}, {0.87, -0.5}, {0.5, -0.87}, {0.26, -0.97}, {0, -1}},
       {Input::PadRight, Input::PadUp}},
      {"flicked through the centre", {{-1, 0}, {1, 0}}, {Input::PadLeft, Input::PadRight}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pressesAlong(c.path), c.presses) << c.what;
  }
}

TEST(TouchGestures, TapsOnTheBoardAndSwipesAnywhereSeveralPerTouch) {
  constexpr double length = 16;
  TouchGestures touches;
  // A touch of the board that moved less than a swipe is a tap; one beside the board is nothing.
  touches.down(1, 100, 100, true);
  EXPECT_EQ(touches.move(1, 110, 95, length), std::nullopt);
  EXPECT_EQ(touches.up(1), Input::Tap);
  touches.down(1, 100, 100, false);
  EXPECT_EQ(touches.up(1), std::nullopt);
  // A swipe is sent the moment it is long enough; the same finger moving on counts from there.
  touches.down(2, 100, 100, true);
  EXPECT_EQ(touches.move(2, 116, 104, length), Input::SwipeRight);
  EXPECT_EQ(touches.move(2, 120, 110, length), std::nullopt);
  EXPECT_EQ(touches.move(2, 118, 132, length), Input::SwipeDown);
  EXPECT_EQ(touches.up(2), std::nullopt) << "a touch that swiped is no tap";
  // Two fingers at once are two touches; a finger never seen going down does nothing.
  touches.down(3, 0, 0, true);
  touches.down(4, 50, 50, true);
  EXPECT_EQ(touches.move(4, 50, 20, length), Input::SwipeUp);
  EXPECT_EQ(touches.up(3), Input::Tap);
  EXPECT_EQ(touches.move(9, 500, 500, length), std::nullopt);
  EXPECT_EQ(touches.up(9), std::nullopt);
}

}  // namespace
