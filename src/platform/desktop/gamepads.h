#pragma once
// Gamepads through SDL's game controllers: their buttons and left sticks queue the game's keys,
// and controllers come and go at any moment. Every call comes from the window's thread.
//
// SDL, once a joystick is open, stops sleeping on the window system in its event wait and polls
// every millisecond instead, several per cent of a core. The controllers are therefore read by
// us, once per pass of the window, and a window with a controller open comes back for a pass often
// enough to steer by while the picture moves, and seldom while it stands (the menu, a pause): each
// pass costs a wake of the window's thread, which is most of a pass's cost.

#include <SDL.h>

#include <map>

#include "input_mapping.h"

class Gamepads {
 public:
  // The longest time between two looks at open controllers, while the game draws and while the
  // picture has stood still for standingAfterMs.
  static constexpr int playingPollMs = 30;
  static constexpr int standingPollMs = 100;
  static constexpr Uint32 standingAfterMs = 1000;

  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads() { stop(); }

  // Before SDL starts video: what SDL is to leave to us.
  static void setHints();
  // Starts SDL's game controllers; without them the game is still played by keys.
  void start();
  // Closes every controller and SDL's game controllers.
  void stop();
  // Reads the controllers, which queues their events (a controller plugged in among them).
  void update();
  bool anyOpen() const { return !pads_.empty(); }
  // Queues the key a controller event stands for; false for events of other kinds.
  bool handleEvent(const SDL_Event& event);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    double stickX = 0;
    double stickY = 0;
    StickSteering steering;
  };

  void open(int deviceIndex);
  void close(SDL_JoystickID id);
  void moveStick(const SDL_ControllerAxisEvent& event);

  bool started_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
};

// The longest the window may wait for its next event, given the idle bound, whether a controller
// is open, and how long ago the picture last changed: the idle bound without a controller, and
// with one the poll of a moving or of a standing picture where that is shorter.
int longestWindowWaitMs(int idleMs, bool controllerOpen, Uint32 sinceDrawnMs);

// The input a button of SDL's game controller stands for; nothing for the ones the game ignores.
std::optional<Input> gamepadButtonInput(int sdlButton);
