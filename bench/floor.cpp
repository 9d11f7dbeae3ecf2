// The floor every window figure of the game is compared with: the cheapest SDL2 window of the
// game's size that shows a picture. One frame is drawn; after that the program only sleeps in
// SDL_WaitEvent until it is told to close.

#include <SDL.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr int windowSize = 400;
constexpr int cellSize = 8;

// Black with one white cell at the top-left, so that a watcher can tell the first frame from the
// black of a freshly mapped window.
bool drawFrame(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    return false;
  }
  const SDL_Rect corner{0, 0, cellSize, cellSize};
  return SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) == 0 &&
         SDL_FillRect(surface, &corner, SDL_MapRGB(surface->format, 255, 255, 255)) == 0 &&
         SDL_UpdateWindowSurface(window) == 0;
}

bool asksToClose(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return true;
    case SDL_WINDOWEVENT:
      return event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN:
      return event.key.keysym.sym == SDLK_ESCAPE;
    default:
      return false;
  }
}

int fail(const char* what) {
  std::fprintf(stderr, "floor: %s: %s\n", what, SDL_GetError());
  SDL_Quit();
  return 1;
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[]) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return fail("SDL could not start its video");
  }
  // Where the window has a surface of its own, without this SDL may put an OpenGL context behind
  // it. Elsewhere (Wayland) the surface is a texture that only a renderer draws, as for the game.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver == "x11" || driver == "windows") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        windowSize, windowSize, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    return fail("SDL could not create the window");
  }
  // One size before it shows, as the game's window has, so that a tiling compositor floats it
  // at that size instead of tiling it.
  SDL_SetWindowMinimumSize(window, windowSize, windowSize);
  SDL_SetWindowMaximumSize(window, windowSize, windowSize);
  SDL_ShowWindow(window);
  if (!drawFrame(window)) {
    return fail("SDL could not show the first frame");
  }
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (asksToClose(event)) {
      SDL_DestroyWindow(window);
      SDL_Quit();
      return 0;
    }
    // The surface still holds the frame; an uncovered window only needs it shown again, as the
    // game's window does.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_UpdateWindowSurface(window);
    }
  }
  return fail("waiting for events failed");
}
