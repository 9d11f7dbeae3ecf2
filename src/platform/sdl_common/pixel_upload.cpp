#include "pixel_upload.h"

#include <SDL.h>

void convertScreenRows(const Color* rows, int columns, int rowCount, std::uint32_t format,
                       void* target, int targetPitch) {
  constexpr int sourcePitch = screenWidth * static_cast<int>(sizeof(Color));
  // The top byte of a colour is never shown, so the screen is plain XRGB.
  SDL_ConvertPixels(columns, rowCount, SDL_PIXELFORMAT_RGB888, rows, sourcePitch, format, target,
                    targetPitch);
}
