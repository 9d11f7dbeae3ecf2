#pragma once
// What the web platform needs of the page: a wait that the browser ends on an event, the canvas
// and the title, and a word to the page when the program is over.

#include <cstdint>
#include <string>

// Milliseconds since the wall clock's origin: the wall clock as the visit began, plus what the
// page's steady clock has counted since. Two visits differ as two starts of the desktop's game
// do, and within a visit the clock never jumps.
double pageClockMs();
// Suspends the game (the page runs on) for the milliseconds given; nothing else ends it early.
// While the page is hidden it goes on until the page is shown again: a hidden page's timers run
// about once a second, and the game would go on at a crawl.
void pauseInBrowser(double milliseconds);
// Suspends the game until wakeBrowserWait is called; sets no timer at all.
void waitUntilWoken();
// Ends a waitUntilWoken in progress soon after the caller returns to the browser; none waiting,
// nothing. A pause is never ended by it.
void wakeBrowserWait();
// Whether NumLock was on at the page's latest key press.
bool pageSawNumLock();
// Makes the page's canvas width by height pixels.
void prepareCanvas(int width, int height);
// Puts rows firstRow .. firstRow + rowCount - 1 of a picture the canvas's size onto the page's
// canvas, those of them that differ from what it shows and nothing else; each pixel of the
// picture is the bytes R, G, B, alpha, as the canvas's own image holds it.
void putRowsOnCanvas(const std::uint32_t* picture, int firstRow, int rowCount);
// Makes the page's title the caption, its spaces as they are.
void setPageTitle(const std::string& caption);
// Shows the caption on the page, in a line of its own beside the board: a phone's browser shows
// no title.
void showCaptionOnPage(const std::string& caption);
// Has the page offer its Esc button, or withhold it.
void offerEscapeOnPage(bool offered);
// Tells the page that the program has ended with this status.
void tellPageEnded(int status);
// Gives the page the one line that says why the program cannot go on.
void tellPageError(const std::string& line);
