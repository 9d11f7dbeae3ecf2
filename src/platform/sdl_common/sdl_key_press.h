#pragma once
// SDL's report of a key press in the terms of the table of keys (key_translation.h).

#include <SDL.h>

#include "key_translation.h"

// The press SDL reports with this key code, scan code and modifier state.
KeyPress sdlKeyPress(const SDL_Keysym& keysym);
