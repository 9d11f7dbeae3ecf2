/*
 * Turns what SDL reports about game controllers into the game's own keys. A pass calls update(),
 * which makes SDL read the devices and queue events, and handleEvent() then opens or closes a
 * controller, or queues a key for a button press or a stick movement. The open controllers are
 * kept by SDL's instance id, under which later events find their stick's last position.
 */
#include "gamepads.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "key_queue.h"

namespace {

constexpr std::array sdlButtons{
    std::pair{SDL_CONTROLLER_BUTTON_A, Input::PadSouth},
    std::pair{SDL_CONTROLLER_BUTTON_B, Input::PadEast},
    std::pair{SDL_CONTROLLER_BUTTON_BACK, Input::PadBack},
    std::pair{SDL_CONTROLLER_BUTTON_START, Input::PadStart},
    std::pair{SDL_CONTROLLER_BUTTON_DPAD_UP, Input::PadUp},
    std::pair{SDL_CONTROLLER_BUTTON_DPAD_DOWN, Input::PadDown},
    std::pair{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Input::PadLeft},
    std::pair{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Input::PadRight},
};

double deflection(Sint16 value) {
  // Full right, 32767, gives exactly 1.0; full left, -32768, comes out a hair beyond -1.0.
  return static_cast<double>(value) / std::numeric_limits<Sint16>::max();
}

}  // namespace

std::optional<Input> gamepadButtonInput(int sdlButton) {
  for (const auto& [button, input] : sdlButtons) {
    if (button == sdlButton) {
      return input;
    }
  }
  return std::nullopt;
}

void Gamepads::setHints() {
  // Keeps SDL's event pump from reading the controllers by itself, which leaves that to update().
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

void Gamepads::start() {
  // SDL reports the controllers already plugged in as arrivals, in the first update.
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Gamepads::stop() {
  // Controllers are closed while SDL's subsystem still runs. Each close erases its entry, so the
  // loop takes begin() afresh.
  while (!pads_.empty()) {
    close(pads_.begin()->first);
  }
  if (started_) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
  }
}

void Gamepads::update() {
  if (started_) {
    SDL_GameControllerUpdate();
  }
}

bool Gamepads::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // An arrival carries a device index, a removal an instance id, hence the different
      // parameters of open and close.
      open(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      close(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
      if (const std::optional<Input> input = gamepadButtonInput(event.cbutton.button)) {
        queueKey(keyForInput(*input));
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      moveStick(event.caxis);
      return true;
    default:
      return false;
  }
}

void Gamepads::open(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    return;  // gone again already, or not one SDL can read; the game goes on without it
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  // Opening an open controller again only counts it twice in SDL.
  if (!pads_.try_emplace(id, Pad{controller, 0, 0, StickSteering{}}).second) {
    SDL_GameControllerClose(controller);
  }
}

void Gamepads::close(SDL_JoystickID id) {
  const auto pad = pads_.find(id);
  if (pad != pads_.end()) {
    SDL_GameControllerClose(pad->second.controller);
    pads_.erase(pad);
  }
}

void Gamepads::moveStick(const SDL_ControllerAxisEvent& event) {
  const auto pad = pads_.find(event.which);
  if (pad == pads_.end()) {
    return;
  }
  Pad& at = pad->second;
  // An event brings one axis only; the other keeps its last value, so that steering is given the
  // whole position.
  double* coordinate = event.axis == SDL_CONTROLLER_AXIS_LEFTX   ? &at.stickX
                       : event.axis == SDL_CONTROLLER_AXIS_LEFTY ? &at.stickY
                                                                 : nullptr;
  if (coordinate == nullptr) {
    return;  // the right stick and the triggers steer nothing
  }
  *coordinate = deflection(event.value);
  if (const std::optional<Input> input = at.steering.moveTo(at.stickX, at.stickY)) {
    queueKey(keyForInput(*input));
  }
}

int longestWindowWaitMs(int idleMs, bool controllerOpen, Uint32 sinceDrawnMs) {
  if (!controllerOpen) {
    return idleMs;
  }
  // With an idle bound of 500 and a controller open, 999 ms since the last drawing gives 30 and
  // 1000 ms gives 100; an idle bound of 20 stays 20.
  const bool standing = sinceDrawnMs >= Gamepads::standingAfterMs;
  return std::min(idleMs, standing ? Gamepads::standingPollMs : Gamepads::playingPollMs);
}
