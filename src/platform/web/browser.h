#pragma once
// What the web platform needs of the page that SDL does not offer: a wait that the browser ends
// on an event, and a word to the page when the program is over.

#include <string>

// Suspends the game (the page runs on) until wakeBrowserWait is called, or until timeoutMs have
// passed when timeoutMs is not negative. A wait without a timeout sets no timer at all.
void waitInBrowser(double timeoutMs);
constexpr double untilWoken = -1;
// Ends a wait in progress soon after the caller returns to the browser; none waiting, nothing.
void wakeBrowserWait();
// Whether NumLock was on at the page's latest key press.
bool pageSawNumLock();
// Puts rows firstRow .. firstRow + rowCount - 1 of a picture the canvas's size onto the page's
// canvas, those of them that differ from what it shows and nothing else; the picture's rows are
// pitch bytes apart, each pixel R, G, B, unused.
void putRowsOnCanvas(const void* pixels, int pitch, int firstRow, int rowCount);
// Tells the page that the program has ended with this status.
void tellPageEnded(int status);
// Gives the page the one line that says why the program cannot go on.
void tellPageError(const std::string& line);
