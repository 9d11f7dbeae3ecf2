#pragma once
// The caption in the black margin of the full screen, drawn in the game's own font and white as
// its text, since no title bar shows it there.

#include <SDL.h>

#include <string_view>
#include <vector>

#include "fullscreen_layout.h"

class MarginCaption {
 public:
  // Shows the caption on a surface laid out as layout, in place of what this drew there before,
  // and appends the areas that changed. Nothing is drawn, or erased, when it would look the same.
  void show(SDL_Surface* surface, const PictureLayout& layout, std::string_view caption,
            std::vector<SDL_Rect>& changed);
  // For a surface laid out anew, black all over: nothing of this is on it.
  void forget() { shown_ = {}; }

 private:
  CaptionPlacement shown_;
};
