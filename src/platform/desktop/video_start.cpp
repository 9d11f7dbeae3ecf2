#include "video_start.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "no_display.h"
#include "window_canvas.h"
#include "window_system.h"

namespace {

// SDL falls back to drivers that show nothing when no display is reachable; such a window only
// counts when the user asked for that driver by name.
bool isInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool userAskedForDriver(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver == asked;
}

void dropLogMessage(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                    const char* /*message*/) {}

}  // namespace

Outcome startVideo(const std::string& programName) {
  // Ctrl+C and kill end the program as usual instead of turning into window close requests.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // SDL logs some failures itself (SDL3 under sdl2-compat a lost Wayland connection, for one), at
  // any moment of the game: on standard error they would stand beside the game's own one line.
  SDL_LogSetOutputFunction(dropLogMessage, nullptr);
  windowSystems().guardConnection(programName);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Outcome::failure(whyNoDisplay(SDL_GetError()));
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (isInvisibleDriver(driver) && !userAskedForDriver(driver))) {
    return Outcome::failure(
        whyNoDisplay(std::string("it fell back to the invisible video driver ") +
                     (driver != nullptr ? driver : "?")));
  }
  if (!WindowCanvas::isOursFor(driver)) {
    // The window's own surface without a renderer: SDL's default renderer would load a software
    // OpenGL here, with tens of megabytes and threads for a 400 x 400 picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  return Outcome::success();
}

StartUpGuard::StartUpGuard() {
  windowSystems().beginStartUp();
}

StartUpGuard::~StartUpGuard() {
  windowSystems().endStartUp();
}
