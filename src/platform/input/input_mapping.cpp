#include "input_mapping.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

// The one table: whatever device an input comes from, this is the key it queues.
constexpr std::array inputKeys{
    std::pair{Input::Tap, Key::F1},
    std::pair{Input::SwipeUp, Key::Up},
    std::pair{Input::SwipeDown, Key::Down},
    std::pair{Input::SwipeLeft, Key::Left},
    std::pair{Input::SwipeRight, Key::Right},
    std::pair{Input::PauseButton, Key::Enter},
    std::pair{Input::EscapeButton, Key::Escape},
    std::pair{Input::PadUp, Key::Up},
    std::pair{Input::PadDown, Key::Down},
    std::pair{Input::PadLeft, Key::Left},
    std::pair{Input::PadRight, Key::Right},
    std::pair{Input::PadSouth, Key::F1},
    std::pair{Input::PadEast, Key::Escape},
    std::pair{Input::PadBack, Key::Escape},
    std::pair{Input::PadStart, Key::Enter},
};

// The standard layout's indices: 0 south, 1 east, 8 back (select), 9 start, 12 to 15 the d-pad.
constexpr std::array standardButtons{
    std::pair{0, Input::PadSouth}, std::pair{1, Input::PadEast},   std::pair{8, Input::PadBack},
    std::pair{9, Input::PadStart}, std::pair{12, Input::PadUp},    std::pair{13, Input::PadDown},
    std::pair{14, Input::PadLeft}, std::pair{15, Input::PadRight},
};

// How far a stick at (x, y) leans the way of a direction, from -1 to 1.
double leaning(Input direction, double x, double y) {
  switch (direction) {
    case Input::PadLeft:
      return -x;
    case Input::PadRight:
      return x;
    case Input::PadUp:
      return -y;
    default:
      return y;
  }
}

}  // namespace

Key keyForInput(Input input) {
  for (const auto& [from, key] : inputKeys) {
    if (from == input) {
      return key;
    }
  }
  return Key::Other;
}

Input swipeInput(double dx, double dy) {
  if (std::abs(dx) > std::abs(dy)) {
    return dx < 0 ? Input::SwipeLeft : Input::SwipeRight;
  }
  return dy < 0 ? Input::SwipeUp : Input::SwipeDown;
}

std::optional<Input> standardGamepadButton(int index) {
  for (const auto& [from, input] : standardButtons) {
    if (from == index) {
      return input;
    }
  }
  return std::nullopt;
}

std::optional<Input> StickSteering::moveTo(double x, double y) {
  if (pushed_ && leaning(*pushed_, x, y) < deadZone) {
    pushed_.reset();
  }
  if (pushed_) {
    return std::nullopt;
  }
  // By the way the stick leans most: vertical or horizontal, towards the top-left or not.
  constexpr std::array<std::array<Input, 2>, 2> ways{
      {{Input::PadUp, Input::PadDown}, {Input::PadLeft, Input::PadRight}}};
  const bool horizontal = std::abs(x) > std::abs(y);
  const double along = horizontal ? x : y;
  if (std::abs(along) >= pushThreshold) {
    pushed_ = ways.at(horizontal ? 1 : 0).at(along > 0 ? 1 : 0);
  }
  return pushed_;
}
