/*
 * Follows each finger from down to up or cancel in a map keyed by its number. A move that reaches
 * the swipe length yields a swipe and marks the touch, and a lift yields a tap only for an
 * unmarked touch that began on the board. Moves and lifts of unknown fingers yield nothing.
 */
#include "touch_gestures.h"

#include <algorithm>
#include <cmath>

namespace {

// The board is 50 cells across; a finger is no finer than 16 units on the smallest board.
constexpr double boardColumns = 50;
constexpr double shortestSwipe = 16;

double swipeLength(const BoardOnScreen& board) {
  // A board 1000 wide gives 20; one 500 wide would give 10, so 16 holds.
  return std::max(shortestSwipe, board.width / boardColumns);
}

// A position that is no number, as no platform should report, neither touches nor swipes.
bool isPosition(double x, double y) {
  return std::isfinite(x) && std::isfinite(y);
}

bool isOnBoard(double x, double y, const BoardOnScreen& board) {
  return x >= board.left && x < board.left + board.width && y >= board.top &&
         y < board.top + board.height;
}

}  // namespace

void TouchGestures::down(std::int64_t finger, double x, double y, const BoardOnScreen& board) {
  if (isPosition(x, y)) {
    touches_[finger] = Touch{x, y, isOnBoard(x, y, board), false};
  }
}

std::optional<Input> TouchGestures::move(std::int64_t finger, double x, double y,
                                         const BoardOnScreen& board) {
  const auto touch = touches_.find(finger);
  if (touch == touches_.end() || !isPosition(x, y)) {
    return std::nullopt;
  }
  Touch& at = touch->second;
  const double dx = x - at.x;
  const double dy = y - at.y;
  if (std::max(std::abs(dx), std::abs(dy)) < swipeLength(board)) {
    return std::nullopt;
  }
  // The next swipe is measured from here: with length 20, a finger down at 100 swipes at 120 and
  // again at 140.
  at = Touch{x, y, at.onBoard, true};
  return swipeInput(dx, dy);
}

std::optional<Input> TouchGestures::up(std::int64_t finger) {
  const auto touch = touches_.find(finger);
  if (touch == touches_.end()) {
    return std::nullopt;
  }
  // Read before the erase, which invalidates the iterator.
  const bool tapped = touch->second.onBoard && !touch->second.swiped;
  touches_.erase(touch);
  return tapped ? std::optional(Input::Tap) : std::nullopt;
}

void TouchGestures::cancel(std::int64_t finger) {
  touches_.erase(finger);
}
