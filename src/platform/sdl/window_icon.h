#pragma once

#include <SDL.h>

// Sees that the window shows the game's icon, which window managers, task bars and window
// switchers show for it. A window left without it keeps the system's generic one; nothing else
// changes.
void showGameIcon(SDL_Window* window);
