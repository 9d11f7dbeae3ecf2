/*
 * Compares each reading of a gamepad with the state kept for that pad. Read every connected pad,
 * then call forgetUnread once; called between reads, it would drop pads still waiting their turn.
 */
#include "polled_gamepads.h"

namespace {

constexpr int buttonBits = 32;

}  // namespace

std::vector<Input> PolledGamepads::read(int pad, bool standardLayout, std::uint32_t pressed,
                                        double x, double y) {
  Pad& at = pads_[pad];
  std::vector<Input> inputs;
  // Held buttons do not repeat: 0b0110 after 0b0010 leaves only bit 2.
  const std::uint32_t begun = pressed & ~at.pressed;
  for (int button = 0; standardLayout && button < buttonBits; ++button) {
    if ((begun >> button & 1U) != 0) {
      if (const std::optional<Input> input = standardGamepadButton(button)) {
        inputs.push_back(*input);
      }
    }
  }
  if (const std::optional<Input> input = at.stick.moveTo(x, y)) {
    inputs.push_back(*input);
  }
  at.pressed = pressed;
  at.read = true;
  return inputs;
}

void PolledGamepads::forgetUnread() {
  std::erase_if(pads_, [](const auto& entry) { return !entry.second.read; });
  for (auto& entry : pads_) {
    entry.second.read = false;
  }
}
