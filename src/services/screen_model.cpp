/*
 * Keeps the picture as an array of pixels with one changed flag per row. Drawing writes pixels and
 * marks the rows it touched; a refresh pass uploads the marked rows, clears the marks and
 * presents. One mutex covers both sides: the game holds it for a whole batch, or a DrawLock for a
 * single call, and releasing it notifies the listener if anything waits to be shown.
 */
#include "screen_model.h"

#include <algorithm>

#include "font.h"

namespace {

// The part of [low, high] that lies within [0, limit - 1]; empty when first > last.
struct Span {
  int first;
  int last;
};

// A range of -3 to 4 becomes 0 to 4; -9 to -2 becomes 0 to -2, which callers take as empty.
Span clipSpan(int low, int high, int limit) {
  return {std::max(low, 0), std::min(high, limit - 1)};
}

}  // namespace

ScreenModel& theScreen() {
  static ScreenModel screen;
  return screen;
}

// Rows must already be clipped to the screen: bitset::set throws for a position out of range.
void ScreenModel::markRows(int first, int last) {
  for (int y = first; y <= last; ++y) {
    changedRows_.set(static_cast<std::size_t>(y));
  }
}

void ScreenModel::clear() {
  pixels_.fill(black);
  changedRows_.set();
  showsText_ = false;
}

void ScreenModel::fillBox(int x1, int y1, int x2, int y2, Color color) {
  const Span xs = clipSpan(std::min(x1, x2), std::max(x1, x2), screenWidth);
  const Span ys = clipSpan(std::min(y1, y2), std::max(y1, y2), screenHeight);
  if (xs.first > xs.last || ys.first > ys.last) {
    return;
  }
  for (int y = ys.first; y <= ys.last; ++y) {
    std::fill(&pixels_[index(xs.first, y)], &pixels_[index(xs.last, y)] + 1, color);
  }
  markRows(ys.first, ys.last);
}

void ScreenModel::drawSprite(int x, int y, const Sprite& sprite, DrawMode mode) {
  const Span xs = clipSpan(x, x + spriteSize - 1, screenWidth);
  const Span ys = clipSpan(y, y + spriteSize - 1, screenHeight);
  if (xs.first > xs.last || ys.first > ys.last) {
    return;
  }
  for (int sy = ys.first; sy <= ys.last; ++sy) {
    for (int sx = xs.first; sx <= xs.last; ++sx) {
      // Subtracting the unclipped origin keeps the picture in place: at x = -3, screen column 0
      // shows sprite column 3.
      const Color source = sprite.at(sx - x, sy - y);
      Color& target = pixels_[index(sx, sy)];
      target = mode == DrawMode::Xor ? target ^ source : source;
    }
  }
  markRows(ys.first, ys.last);
}

void ScreenModel::paintGlyph(int row, int column, char c) {
  constexpr Color white = 0xFFFFFFu;
  const Glyph& glyph = glyphFor(c);
  const int left = spriteSize * (column - 1);
  const int top = spriteSize * (row - 1);
  for (int gy = 0; gy < spriteSize; ++gy) {
    Color* line = &pixels_[index(left, top + gy)];
    for (int gx = 0; gx < spriteSize; ++gx) {
      // The highest bit of a glyph row is its leftmost pixel.
      const bool on = (glyph[static_cast<std::size_t>(gy)] & (0x80u >> gx)) != 0;
      line[gx] = on ? white : black;
    }
  }
  markRows(top, top + spriteSize - 1);
}

void ScreenModel::printText(int row, int column, std::string_view text) {
  // Text past the last row or column has no cell to paint and is dropped.
  if (row >= 1 && row <= textRows) {
    int cellColumn = column;
    for (const char c : text) {
      if (cellColumn >= 1 && cellColumn <= textColumns) {
        paintGlyph(row, cellColumn, c);
        showsText_ = true;
      }
      // Unpainted cells advance too: text starting at column -1 loses two characters and its third
      // lands in column 1.
      ++cellColumn;
    }
  }
  cursor_ = {row + 1, 1};
}

void ScreenModel::setCaption(std::string_view text) {
  caption_ = std::string(text.substr(0, captionLimit));
  captionChanged_ = true;
}

void ScreenModel::reset() {
  clear();
  caption_.clear();
  captionChanged_ = false;
  cursor_ = {};
}

void ScreenModel::lockForGame() {
  // A second lock call does nothing, since std::mutex must not be locked again by the thread that
  // owns it.
  if (!heldByGame_) {
    mutex_.lock();
    heldByGame_ = true;
  }
}

void ScreenModel::unlockAndNotify() {
  // Read while the lock is still held; the listener is told after the release, so it may take the
  // lock itself.
  const bool pending = hasPendingChanges();
  mutex_.unlock();
  ChangeListener* listener = changeListener_.load();
  if (pending && listener != nullptr) {
    listener->screenChanged();
  }
}

void ScreenModel::unlockForGame() {
  if (heldByGame_) {
    heldByGame_ = false;
    unlockAndNotify();
  }
}

bool ScreenModel::uploadChangedRows(RefreshAndEventTarget& target) {
  if (changedRows_.none()) {
    return false;
  }
  // Consecutive changed rows go up as one block; untouched rows are never uploaded.
  int y = 0;
  // With rows 3, 4 and 7 changed, this uploads two rows from 3, then one from 7.
  while (y < screenHeight) {
    if (!changedRows_.test(static_cast<std::size_t>(y))) {
      ++y;
      continue;
    }
    const int first = y;
    while (y < screenHeight && changedRows_.test(static_cast<std::size_t>(y))) {
      ++y;
    }
    target.uploadRows(first, y - first, &pixels_[index(0, first)]);
  }
  changedRows_.reset();
  target.present();
  return true;
}

bool ScreenModel::refreshPass(RefreshAndEventTarget& target) {
  const std::lock_guard lock(mutex_);
  const bool uploaded = uploadChangedRows(target);
  if (captionChanged_) {
    captionChanged_ = false;
    target.applyCaption(caption_);
  }
  // Runs after the marks are cleared, so rows marked by a handler stay marked for the next pass.
  target.handleEvents();
  return uploaded;
}

// Inside a game batch nothing is locked or released here, so the listener hears only at the
// batch's unlock.
DrawLock::DrawLock() : locked_(!theScreen().heldByGame()) {
  if (locked_) {
    theScreen().mutex().lock();
  }
}

DrawLock::~DrawLock() {
  if (locked_) {
    theScreen().unlockAndNotify();
  }
}
