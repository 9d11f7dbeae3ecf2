// What a plugged-in controller costs the idle game: the game itself, on the desktop platform, with
// SDL's virtual joystick attached, measured from inside the process (both threads, std::clock)
// over ten seconds each: the menu without a controller, the menu with one, a game with one whose
// snake stands still. With --sdl-reads-controllers SDL reads the controllers inside its own event
// wait, as it does unless told otherwise, for the figure the game's own reading is measured
// against. Needs a display (xvfb-run -a). Reports; asserts nothing.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <thread>

#include "game.h"
#include "sdl_platform.h"

namespace {

constexpr auto settle = std::chrono::seconds(2);
constexpr auto phase = std::chrono::seconds(10);

double cpuPercentOver(std::chrono::seconds span) {
  const std::clock_t before = std::clock();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const double cpu = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return 100 * cpu / wall;
}

void press(SDL_Joystick* pad, SDL_GameControllerButton button) {
  SDL_JoystickSetVirtualButton(pad, button, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SDL_JoystickSetVirtualButton(pad, button, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Runs beside the game, which owns the main thread; ends the program through the game's own way
// out, Escape from the menu.
void measure() {
  std::this_thread::sleep_for(settle);
  std::printf("menu, no controller:      %.3f %% of a core\n", cpuPercentOver(phase));
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  SDL_Joystick* pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
  if (pad == nullptr) {
    std::printf("no virtual controller: %s\n", SDL_GetError());
    std::fflush(stdout);
    std::quick_exit(1);
  }
  std::this_thread::sleep_for(settle);
  std::printf("menu, controller:         %.3f %% of a core\n", cpuPercentOver(phase));
  press(pad, SDL_CONTROLLER_BUTTON_A);  // a game, its snake standing
  std::this_thread::sleep_for(settle);
  std::printf("game standing, controller: %.3f %% of a core\n", cpuPercentOver(phase));
  std::fflush(stdout);
  press(pad, SDL_CONTROLLER_BUTTON_B);  // to the menu
  press(pad, SDL_CONTROLLER_BUTTON_B);  // and out
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::string_view(argv[1]) == "--sdl-reads-controllers") {
    SDL_SetHintWithPriority(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "1", SDL_HINT_OVERRIDE);
  }
  // No window manager gives the window the focus, without which SDL silences controllers.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SdlPlatform platform(argv[0]);
  installPlatform(platform);
  openScreen(screenWidth, screenHeight, 32, 1, false);
  std::thread(measure).detach();
  runMenu();
}
