#pragma once
// The screen as plain pixels, shared by the game's thread, which draws, and the window's, which
// shows what changed. Both go through the screen lock.

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>  // a duration only, the idle bound; the clocks are the platforms'
#include <mutex>
#include <string>
#include <string_view>

#include "services.h"

// What a refresh pass hands its changes to and then lets handle the window's events; the window
// implements it, and so do the tests.
class RefreshAndEventTarget {
 public:
  virtual ~RefreshAndEventTarget() = default;
  // Rows firstRow .. firstRow + rowCount - 1, screenWidth pixels each, one after the other.
  virtual void uploadRows(int firstRow, int rowCount, const Color* pixels) = 0;
  // Called once after the uploads of a pass that uploaded anything.
  virtual void present() = 0;
  virtual void applyCaption(const std::string& caption) = 0;
  // Window events are handled with the screen lock held, so none is taken while the game draws.
  virtual void handleEvents() = 0;
};

// The longest a window sleeps between passes when nothing wakes it: a pass with nothing changed
// costs nothing, and SDL gets to its periodic chores (keeping the screen saver off).
constexpr std::chrono::milliseconds idleRefreshBound{1000};

// Told, without the screen lock, whenever a drawing call or the game's unlock leaves something to
// show, so that a window can sleep until then instead of looking every few milliseconds. It may
// be told on the game's thread while the window's thread runs a pass.
class ChangeListener {
 public:
  virtual ~ChangeListener() = default;
  virtual void screenChanged() = 0;
};

// The text cursor: where printing would go on; printAt moves it to column 1 of the next row.
struct TextCursor {
  int row = 1;
  int column = 1;
};

class ScreenModel {
 public:
  static constexpr int textRows = screenHeight / spriteSize;
  static constexpr int textColumns = screenWidth / spriteSize;
  static constexpr std::size_t captionLimit = 127;

  // Drawing; the caller holds the lock (see DrawLock).
  void clear();
  void fillBox(int x1, int y1, int x2, int y2, Color color);
  void drawSprite(int x, int y, const Sprite& sprite, DrawMode mode);
  void printText(int row, int column, std::string_view text);
  void setCaption(std::string_view text);
  // Back to a black screen with every row to be shown, no caption and the cursor at the top.
  void reset();
  // Every row is shown again by the next pass, for a window that lost its picture. The caller
  // holds the lock; a window may call it from handleEvents.
  void markAllChanged() { changedRows_.set(); }

  Color pixel(int x, int y) const { return pixels_[index(x, y)]; }
  const std::string& caption() const { return caption_; }
  TextCursor cursor() const { return cursor_; }
  // Whether text was printed since the screen was last cleared. The game prints only where it
  // waits for the player's answer: its menu and "Game Over!"; its running and paused board bear
  // none.
  bool showsText() const { return showsText_; }

  // The game's side of the lock: held from lockScreen to unlockScreen.
  void lockForGame();
  void unlockForGame();
  bool heldByGame() const { return heldByGame_; }

  // One pass of the window: waits for the lock, shows the rows changed since the last pass,
  // applies a new caption and handles events, all under the lock. Returns whether anything was
  // uploaded.
  bool refreshPass(RefreshAndEventTarget& target);

  std::mutex& mutex() { return mutex_; }

  // The one listener told of changes from now on; nullptr for none. The caller keeps it alive
  // until it is replaced.
  void setChangeListener(ChangeListener* listener) { changeListener_.store(listener); }

 private:
  friend class DrawLock;
  // Something drawn or captioned waits for the next pass. The caller holds the lock.
  bool hasPendingChanges() const { return changedRows_.any() || captionChanged_; }
  // Releases the lock, then tells the listener if anything waits to be shown.
  void unlockAndNotify();

  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>(y) * screenWidth + static_cast<std::size_t>(x);
  }
  void markRows(int first, int last);
  void paintGlyph(int row, int column, char c);
  bool uploadChangedRows(RefreshAndEventTarget& target);

  std::mutex mutex_;
  bool heldByGame_ = false;  // touched only by the game's thread
  std::array<Color, static_cast<std::size_t>(screenWidth) * screenHeight> pixels_{};
  std::bitset<screenHeight> changedRows_;
  std::string caption_;
  bool captionChanged_ = false;
  TextCursor cursor_;
  bool showsText_ = false;
  std::atomic<ChangeListener*> changeListener_ = nullptr;
};

ScreenModel& theScreen();

// Takes the screen lock for one drawing call unless the game already holds it.
class DrawLock {
 public:
  DrawLock();
  ~DrawLock();
  DrawLock(const DrawLock&) = delete;
  DrawLock& operator=(const DrawLock&) = delete;

 private:
  bool locked_;
};
