#pragma once
// The game's icon on its X window, which task bars and window switchers read from the window
// itself. (On Windows, SDL's window class takes the executable's own icon.)

struct SDL_Window;

void showX11Icon(SDL_Window* window);
