// The page's touch screen, its buttons and the browser's gamepads, as the page's script reports
// them: raw touches and the pads as they stand, which the one table of inputs turns into the
// game's keys; each is queued as a key press is and ends a wait for a key as one does. The script
// calls these while the game is suspended.

#include <emscripten/emscripten.h>

#include <cstdint>

#include "page_input.h"

#include "browser.h"
#include "input_mapping.h"
#include "key_queue.h"
#include "polled_gamepads.h"
#include "touch_gestures.h"

namespace {

bool queuedByReading = false;

void queueInput(Input input) {
  queueKey(keyForInput(input));
  queuedByReading = true;
  wakeBrowserWait();
}

void queueIfAny(std::optional<Input> input) {
  if (input) {
    queueInput(*input);
  }
}

// clang-format off
EM_JS(void, callPageReadPads, (), {
  if (Module['snakeReadPads']) {
    Module['snakeReadPads']();
  }
});
// clang-format on

TouchGestures& touches() {
  static TouchGestures gestures;
  return gestures;
}

PolledGamepads& gamepads() {
  static PolledGamepads pads;
  return pads;
}

}  // namespace

bool readPageGamepads() {
  queuedByReading = false;
  callPageReadPads();
  return queuedByReading;
}

extern "C" {

// A finger went down, moved, was lifted or taken away by the browser, at (x, y) CSS pixels of the
// page, while the board stood at (left, top), width by height.
EMSCRIPTEN_KEEPALIVE void snakeTouchStart(int finger, double x, double y, double left, double top,
                                          double width, double height) {
  touches().down(finger, x, y, BoardOnScreen{left, top, width, height});
}

EMSCRIPTEN_KEEPALIVE void snakeTouchMove(int finger, double x, double y, double left, double top,
                                         double width, double height) {
  queueIfAny(touches().move(finger, x, y, BoardOnScreen{left, top, width, height}));
}

EMSCRIPTEN_KEEPALIVE void snakeTouchEnd(int finger) {
  queueIfAny(touches().up(finger));
}

EMSCRIPTEN_KEEPALIVE void snakeTouchCancel(int finger) {
  touches().cancel(finger);
}

EMSCRIPTEN_KEEPALIVE void snakePauseButton() {
  queueInput(Input::PauseButton);
}

EMSCRIPTEN_KEEPALIVE void snakeEscapeButton() {
  queueInput(Input::EscapeButton);
}

// Gamepad number pad as it stands: standard is whether the browser maps it to its standard
// layout, bit i of pressed whether button i is down, (x, y) its first two axes.
EMSCRIPTEN_KEEPALIVE void snakeGamepad(int pad, int standard, int pressed, double x, double y) {
  for (const Input input :
       gamepads().read(pad, standard != 0, static_cast<std::uint32_t>(pressed), x, y)) {
    queueInput(input);
  }
}

// Every connected pad has been reported since the last call; the others are gone.
EMSCRIPTEN_KEEPALIVE void snakeGamepadsRead() {
  gamepads().forgetUnread();
}
}
