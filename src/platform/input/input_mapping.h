#pragma once
// Every input beyond the keyboard, and the one table of the game's keys they stand for: a touch
// screen's gestures, the page's buttons, and gamepads. The game and its screens never learn which
// of them a key came from. Pure, so that tables can test it.

#include <optional>

#include "services.h"

enum class Input {
  Tap,
  SwipeUp,
  SwipeDown,
  SwipeLeft,
  SwipeRight,
  PauseButton,
  EscapeButton,
  PadUp,
  PadDown,
  PadLeft,
  PadRight,
  PadSouth,
  PadEast,
  PadBack,
  PadStart,
};

// The game's key an input stands for.
Key keyForInput(Input input);

// A swipe by (dx, dy) on screen, y downwards, in its main direction; a tie goes to the vertical.
Input swipeInput(double dx, double dy);

// A button of the browser's standard gamepad layout, by its index there; nothing for the buttons
// the game leaves alone.
std::optional<Input> standardGamepadButton(int index);

// A stick as four buttons: one press each time it is pushed past the threshold in a direction,
// none while it stays there. Once pushed, a direction holds until the stick leans that way by less
// than the dead zone, so a stick held near the threshold or on a diagonal cannot chatter.
class StickSteering {
 public:
  // Deflections of full travel are -1 and 1; up and left are negative.
  static constexpr double deadZone = 0.3;
  static constexpr double pushThreshold = 0.6;

  // The press this position makes, if it makes one.
  std::optional<Input> moveTo(double x, double y);

 private:
  std::optional<Input> pushed_;
};
