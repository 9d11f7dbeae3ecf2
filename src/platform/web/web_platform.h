#pragma once
// The browser's platform: the game in a page, on SDL's canvas, suspended in its waits.

#include "platform.h"

Platform& webPlatform();
