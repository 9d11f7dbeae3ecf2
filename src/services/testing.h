#pragma once
// What tests and benchmarks may look at or reset beyond the services; the game never needs it.

#include "screen_model.h"

// Keys waiting in the queue.
int queuedKeyCount();
// Empty queue, flag clear, as at the start of the program.
void resetKeyQueue();
// Where the next printAt without a position would go.
TextCursor textCursor();
