/*
 * Each finger has its own record from down to up, so fingers don't disturb one another, and a move
 * or lift without a record gives nothing.
 */
#include "touch_gestures.h"

#include <algorithm>
#include <cmath>

void TouchGestures::down(std::int64_t finger, double x, double y, bool onBoard) {
  touches_[finger] = Touch{x, y, onBoard, false};
}

std::optional<Input> TouchGestures::move(std::int64_t finger, double x, double y,
                                         double swipeLength) {
  const auto touch = touches_.find(finger);
  if (touch == touches_.end()) {
    return std::nullopt;
  }
  Touch& at = touch->second;
  const double dx = x - at.x;
  const double dy = y - at.y;
  if (std::max(std::abs(dx), std::abs(dy)) < swipeLength) {
    return std::nullopt;
  }
  // Measuring restarts here: with swipeLength 50, a swipe ending at x 60 needs x 110 or x 10 for
  // the next sideways one.
  at = Touch{x, y, at.onBoard, true};
  return swipeInput(dx, dy);
}

std::optional<Input> TouchGestures::up(std::int64_t finger) {
  const auto touch = touches_.find(finger);
  if (touch == touches_.end()) {
    return std::nullopt;
  }
  // A finger that swiped and returned to its start is still no tap.
  const bool tapped = touch->second.onBoard && !touch->second.swiped;
  touches_.erase(touch);
  return tapped ? std::optional(Input::Tap) : std::nullopt;
}
