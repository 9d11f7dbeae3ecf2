#pragma once
// The queue of keys between the window, which adds them, and the game, which takes them.

#include "services.h"

constexpr int keyQueueCapacity = 15;

// Adds a key and sets the key-pressed flag. A full queue drops its oldest key, except that a
// Close is never dropped for another key.
void queueKey(Key key);
// Removes the oldest key, None if there is none; clears the flag.
Key takeKey();
// Returns the key-pressed flag and clears it.
bool takeKeyPressed();
// Blocks the calling thread until the queue holds a key or the timeout passes.
void waitUntilKeyQueued(int timeoutMs);
