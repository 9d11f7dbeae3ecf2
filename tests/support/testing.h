#pragma once
// What tests and benchmarks look at or reset beyond the services, through the services' own calls
// alone: the game never needs any of it.

#include "headless.h"
#include "key_queue.h"
#include "screen_model.h"

// Keys waiting in the queue. Only while no other thread queues keys: they are taken out and put
// back in their order.
int queuedKeyCount();
// Empty queue, flag clear, as at the start of the program.
void resetKeyQueue();
// A blank screen and an empty queue, as at the start of the program, for a platform of the test's
// own to install.
void resetScreenAndKeys();
// Where the next printAt without a position would go.
inline TextCursor textCursor() {
  return theScreen().cursor();
}

// Puts every service back to the state of a freshly started program and installs the platform.
void resetServices(HeadlessPlatform& platform);
