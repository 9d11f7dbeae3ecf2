// The page's touch screen, its buttons and the browser's gamepads, as the page's script reports
// them: each becomes the game's key through the one table of inputs, is queued as a key press is,
// and ends a wait for a key as one does. The script calls these while the game is suspended.

#include <emscripten/emscripten.h>

#include <map>

#include "page_input.h"

#include "browser.h"
#include "input_mapping.h"
#include "key_queue.h"

namespace {

bool queuedByReading = false;

void queueInput(Input input) {
  queueKey(keyForInput(input));
  queuedByReading = true;
  wakeBrowserWait();
}

// clang-format off
EM_JS(void, callPageReadPads, (), {
  if (Module.snakeReadPads) {
    Module.snakeReadPads();
  }
});
// clang-format on

// Each gamepad's stick by the browser's index of the pad.
std::map<int, StickSteering>& sticks() {
  static std::map<int, StickSteering> byPad;
  return byPad;
}

}  // namespace

bool readPageGamepads() {
  queuedByReading = false;
  callPageReadPads();
  return queuedByReading;
}

extern "C" {

// A touch that ended on the board without having moved a swipe's length.
EMSCRIPTEN_KEEPALIVE void snakeTap() {
  queueInput(Input::Tap);
}

// A finger moved by (dx, dy) CSS pixels since the touch began or its last swipe.
EMSCRIPTEN_KEEPALIVE void snakeSwipe(double dx, double dy) {
  queueInput(swipeInput(dx, dy));
}

EMSCRIPTEN_KEEPALIVE void snakePauseButton() {
  queueInput(Input::PauseButton);
}

EMSCRIPTEN_KEEPALIVE void snakeEscapeButton() {
  queueInput(Input::EscapeButton);
}

// A button of a gamepad went down; index as in the browser's standard layout.
EMSCRIPTEN_KEEPALIVE void snakeGamepadButton(int index) {
  if (const std::optional<Input> input = standardGamepadButton(index)) {
    queueInput(*input);
  }
}

// The left stick of pad number pad stands at (x, y), each from -1 to 1, up and left negative; a
// pad that went away reports (0, 0) once.
EMSCRIPTEN_KEEPALIVE void snakeGamepadStick(int pad, double x, double y) {
  if (const std::optional<Input> input = sticks()[pad].moveTo(x, y)) {
    queueInput(*input);
  }
}
}
