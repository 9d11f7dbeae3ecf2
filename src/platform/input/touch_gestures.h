#pragma once
// Fingers on a touch screen as the game's inputs: a touch of the board that never moved a swipe's
// length is a tap; a finger that moved a swipe's length is a swipe, at once, and moving on in the
// same touch makes the next one. A swipe's length is a cell of the board as shown, and never less
// than 16 units, whatever the board's size. Pure, so that a table can test it; positions in any
// one unit (a window's pixels, a page's CSS pixels).

#include <cstdint>
#include <map>
#include <optional>

#include "input_mapping.h"

// Where the board stands among the touches, in their unit.
struct BoardOnScreen {
  double left;
  double top;
  double width;
  double height;
};

class TouchGestures {
 public:
  void down(std::int64_t finger, double x, double y, const BoardOnScreen& board);
  // The swipe this move completes, if any.
  std::optional<Input> move(std::int64_t finger, double x, double y, const BoardOnScreen& board);
  // The tap this lift completes, if any.
  std::optional<Input> up(std::int64_t finger);
  // A touch the system took away ends without a tap.
  void cancel(std::int64_t finger);

 private:
  struct Touch {
    double x;  // where it began, or made its last swipe
    double y;
    bool onBoard;
    bool swiped;
  };
  std::map<std::int64_t, Touch> touches_;
};
