// The one table of inputs, as every platform uses it: key presses, touch and gamepads as the
// game's keys; swipes, the browser's standard buttons and pads read as they stand, the stick's
// dead zone and hysteresis.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "input_mapping.h"
#include "key_translation.h"
#include "polled_gamepads.h"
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

// A board of 400 units at (100, 100): a swipe is at least 16 units; on one of 1600, a cell of 32.
constexpr BoardOnScreen smallBoard{100, 100, 400, 400};
constexpr BoardOnScreen largeBoard{0, 0, 1600, 1600};

TEST(TouchGestures, TapsOnTheBoardAndSwipesAnywhereSeveralPerTouch) {
  TouchGestures touches;
  // A touch of the board that moved less than a swipe is a tap; one beside the board is nothing.
  touches.down(1, 200, 200, smallBoard);
  EXPECT_EQ(touches.move(1, 210, 195, smallBoard), std::nullopt);
  EXPECT_EQ(touches.up(1), Input::Tap);
  for (const auto& [x, y] : {std::pair{99.0, 200.0}, {500.0, 200.0}, {200.0, 500.0}}) {
    touches.down(1, x, y, smallBoard);
    EXPECT_EQ(touches.up(1), std::nullopt) << x << ", " << y;
  }
  // A swipe is sent the moment it is long enough; the same finger moving on counts from there.
  touches.down(2, 200, 200, smallBoard);
  EXPECT_EQ(touches.move(2, 216, 204, smallBoard), Input::SwipeRight);
  EXPECT_EQ(touches.move(2, 220, 210, smallBoard), std::nullopt);
  EXPECT_EQ(touches.move(2, 218, 232, smallBoard), Input::SwipeDown);
  EXPECT_EQ(touches.up(2), std::nullopt) << "a touch that swiped is no tap";
  // Two fingers at once are two touches; a finger never seen going down does nothing.
  touches.down(3, 100, 100, smallBoard);
  touches.down(4, 150, 150, smallBoard);
  EXPECT_EQ(touches.move(4, 150, 120, smallBoard), Input::SwipeUp);
  EXPECT_EQ(touches.up(3), Input::Tap);
  EXPECT_EQ(touches.move(9, 500, 500, smallBoard), std::nullopt);
  EXPECT_EQ(touches.up(9), std::nullopt);
  // A touch the system takes away is no tap, and its finger is forgotten.
  touches.down(5, 200, 200, smallBoard);
  touches.cancel(5);
  EXPECT_EQ(touches.up(5), std::nullopt);
}

TEST(TouchGestures, ASwipeIsACellOfTheBoardAsShownAndNoPositionOfNoNumberSwipes) {
  TouchGestures touches;
  touches.down(1, 800, 800, largeBoard);
  EXPECT_EQ(touches.move(1, 800, 768.5, largeBoard), std::nullopt);
  EXPECT_EQ(touches.move(1, 800, 768, largeBoard), Input::SwipeUp);
  touches.down(2, 800, 800, largeBoard);
  EXPECT_EQ(touches.move(2, NAN, NAN, largeBoard), std::nullopt);
  EXPECT_EQ(touches.move(2, 700, INFINITY, largeBoard), std::nullopt);
  EXPECT_EQ(touches.up(2), Input::Tap);
  touches.down(3, NAN, 800, largeBoard);
  EXPECT_EQ(touches.move(3, 800, 800, largeBoard), std::nullopt);
  EXPECT_EQ(touches.up(3), std::nullopt);
}

// One reading of a pad as a browser gives it.
struct Reading {
  int pad;
  bool standard;
  std::uint32_t pressed;
  double x;
  double y;
};

constexpr std::uint32_t button(int index) {
  return std::uint32_t{1} << index;
}

TEST(PolledGamepads, APressCountsAsItBeginsAndAnUnmappedPadOnlySteers) {
  using In = std::vector<Input>;
  const struct {
    const char* what;
    std::vector<Reading> readings;
    In inputs;
  } cases[] = {
      {"a button held over several readings is one press",
       {{0, true, button(0), 0, 0},
        {0, true, button(0), 0, 0},
        {0, true, 0, 0, 0},
        {0, true, button(0), 0, 0}},
       {Input::PadSouth, Input::PadSouth}},
      {"buttons down at once, in their order, then the stick",
       {{0, true, button(15) | button(9) | button(2), 0.9, 0}},
       {Input::PadStart, Input::PadRight, Input::PadRight}},
      {"the standard layout's buttons beyond the game's, and the last bit",
       {{0, true, button(2) | button(16) | button(31), 0, 0}},
       {}},
      {"two pads are read apart",
       {{0, true, button(1), 0, 0}, {1, true, button(1), 0, -0.9}, {0, true, button(1), 0, 0}},
       {Input::PadEast, Input::PadEast, Input::PadUp}},
      {"a pad in its own layout: no button acts, its first two axes steer",
       {{0, false, button(0) | button(1) | button(9), 0, 0}, {0, false, 0xFFFFFFFF, -0.9, 0}},
       {Input::PadLeft}},
      {"axes of no number steer nowhere, and the stick steers once they are numbers again",
       {{0, true, 0, NAN, NAN}, {0, true, 0, 0, 0.9}},
       {Input::PadDown}},
  };
  for (const auto& c : cases) {
    PolledGamepads pads;
    In inputs;
    for (const Reading& r : c.readings) {
      const In made = pads.read(r.pad, r.standard, r.pressed, r.x, r.y);
      inputs.insert(inputs.end(), made.begin(), made.end());
    }
    EXPECT_EQ(inputs, c.inputs) << c.what;
  }
}

TEST(PolledGamepads, APadGoneIsForgottenAndStartsAnewWhenBack) {
  PolledGamepads pads;
  EXPECT_EQ(pads.read(0, true, button(0), 0.9, 0), (std::vector{Input::PadSouth, Input::PadRight}));
  pads.read(1, true, 0, 0, 0);
  pads.forgetUnread();
  // Pad 0 is still there, its button and stick held; pad 1 is not read again and goes.
  EXPECT_EQ(pads.read(0, true, button(0), 0.9, 0), std::vector<Input>{});
  pads.forgetUnread();
  pads.forgetUnread();
  // Back with its button and stick as they were, pad 0 is a pad at rest that they moved.
  EXPECT_EQ(pads.read(0, true, button(0), 0.9, 0), (std::vector{Input::PadSouth, Input::PadRight}));
}

// The rules of the keys, as any platform reports a press: Alt, Ctrl, Shift and NumLock.
TEST(KeyTable, ModifiersAndNumLockDecideWhatAPressQueues) {
  using M = KeyMeaning;
  using P = KeyPlace;
  const struct {
    KeyPress press;
    std::optional<Key> queued;
  } cases[] = {
      {{.meaning = M::Up}, Key::Up},
      {{.meaning = M::Left, .shift = true, .numLock = true}, Key::Left},
      {{.meaning = M::Right, .ctrl = true}, Key::Other},
      {{.meaning = M::Down, .alt = true}, std::nullopt},
      // The keypad's digits steer with NumLock off, whatever they mean; with it on they are digits.
      {{.place = P::Keypad8}, Key::Up},
      {{.place = P::Keypad2}, Key::Down},
      {{.place = P::Keypad4}, Key::Left},
      {{.place = P::Keypad6}, Key::Right},
      {{.place = P::Keypad6, .ctrl = true}, Key::Other},
      {{.place = P::Keypad8, .numLock = true}, Key::Other},
      {{.meaning = M::Up, .place = P::Keypad8, .numLock = true}, Key::Up},
      {{.meaning = M::F1}, Key::F1},
      {{.meaning = M::F1, .numLock = true}, Key::F1},
      {{.meaning = M::F1, .shift = true}, Key::Other},
      {{.meaning = M::F1, .ctrl = true}, Key::Other},
      {{.meaning = M::Escape, .shift = true}, Key::Escape},
      {{.meaning = M::Enter, .ctrl = true}, Key::Enter},
      {{.meaning = M::Other}, Key::Other},
      {{.meaning = M::Modifier, .shift = true}, std::nullopt},
      {{.meaning = M::Lock}, std::nullopt},
      {{.meaning = M::F10}, std::nullopt},
      {{.meaning = M::Enter, .alt = true}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translateKey(c.press), c.queued)
        << "meaning " << static_cast<int>(c.press.meaning) << ", place "
        << static_cast<int>(c.press.place) << ", shift " << c.press.shift << ", ctrl "
        << c.press.ctrl << ", alt " << c.press.alt << ", NumLock " << c.press.numLock;
    EXPECT_EQ(isFullScreenToggle(c.press), c.press.meaning == M::Enter && c.press.alt);
  }
}

}  // namespace
