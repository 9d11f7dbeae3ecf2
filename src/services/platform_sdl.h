#pragma once
// The real platform: an SDL2 window driven by a thread of its own.

#include "platform.h"
#include "services.h"

Platform& sdlPlatform();
