#pragma once
// How many device pixels a pixel of the window's picture takes each way on its display, where
// the program and not the system scales windows.

// The display's whole factor, at least 1 and never more than lets a window of that many times the
// picture's size fit the display; 1 where the window system scales windows itself (Wayland) or
// not at all (X11).
int windowScaleFactor(int displayIndex);
