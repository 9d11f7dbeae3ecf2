#pragma once
// The browser's platform: the game in a page, on its canvas, suspended in its waits.

#include "platform.h"

Platform& webPlatform();
