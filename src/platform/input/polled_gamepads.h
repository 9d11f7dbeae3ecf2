#pragma once
// Gamepads that are read rather than heard, as a browser gives them: each pad's buttons and axes as
// they stand whenever asked. A button counts as it goes down, the first two axes steer as a stick.
// Only a pad in the browser's standard layout has buttons whose places are known; any other
// steers with its first two axes at most, and none of its buttons acts, so that no button in an
// unknown place can quit the game. Pure, so that a table can test it.

#include <cstdint>
#include <map>
#include <vector>

#include "input_mapping.h"

class PolledGamepads {
 public:
  // The inputs of one reading of pad number pad: the presses begun since its last reading, in the
  // order of the buttons, then the stick's. Bit i of pressed is button i; x and y run from -1 to
  // 1, up and left negative. A pad not read before starts with every button up and its stick at
  // rest.
  std::vector<Input> read(int pad, bool standardLayout, std::uint32_t pressed, double x, double y);
  // Forgets every pad not read since the last call: those are gone, and one plugged in again
  // starts anew.
  void forgetUnread();

 private:
  struct Pad {
    std::uint32_t pressed = 0;
    StickSteering stick;
    bool read = false;
  };
  std::map<int, Pad> pads_;
};
