#pragma once
// The screen's rows in the pixels of an SDL surface, for every home that shows them through SDL.

#include <cstdint>

#include "services.h"

// Converts rowCount rows of columns pixels each, taken from rows of the screen (screenWidth
// colours apart), into target, whose rows are targetPitch bytes apart, in SDL's pixel format.
void convertScreenRows(const Color* rows, int columns, int rowCount, std::uint32_t format,
                       void* target, int targetPitch);
