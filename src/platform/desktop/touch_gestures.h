#pragma once
// Fingers on a touch screen as the game's inputs: a touch of the board that never moved a swipe's
// length is a tap; a finger that moved a swipe's length is a swipe, at once, and moving on in the
// same touch makes the next one. Pure, so that a table can test it; positions in any one unit.

#include <cstdint>
#include <map>
#include <optional>

#include "input_mapping.h"

class TouchGestures {
 public:
  void down(std::int64_t finger, double x, double y, bool onBoard);
  // The swipe this move completes, if any.
  std::optional<Input> move(std::int64_t finger, double x, double y, double swipeLength);
  // The tap this lift completes, if any.
  std::optional<Input> up(std::int64_t finger);

 private:
  struct Touch {
    double x;  // where it began, or made its last swipe
    double y;
    bool onBoard;
    bool swiped;
  };
  std::map<std::int64_t, Touch> touches_;
};
