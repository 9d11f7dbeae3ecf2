#pragma once
// The page's inputs beyond the keyboard: its script reports touches, its buttons and gamepads to
// the program, which queues the game's keys for them (page_input.cpp).

// Has the page read the browser's gamepads now; true when that queued a key.
bool readPageGamepads();
