#pragma once
// Reading the screen back the way a player sees it: cells as letters, and text from the glyphs.

#include <string>
#include <vector>

#include "game.h"
#include "headless.h"

// The 8 x 8 pixels of the screen (or of what the window shows) with their top-left at (x, y).
Sprite screenCell(int x, int y);
Sprite presentedCell(const HeadlessPlatform& platform, int x, int y);

// One letter per cell, a row of 50 per string: 'H' head, 'F' food, '1' to '3' bonuses, '.'
// black, 'M' magenta, '?' anything else.
std::vector<std::string> board(const SpriteSet& sprites);
char cellLetter(const SpriteSet& sprites, int x, int y);

// The characters printed in the text cells from (row, column) on; '?' where no glyph matches.
std::string textAt(int row, int column, int length);

// The sprites as a game reads them from the assets directory.
SpriteSet assetSprites();
std::string assetsDirectory();

// Every pixel of the screen black.
bool screenIsBlack();
