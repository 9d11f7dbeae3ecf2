/*
 * Runs clock, keys and window in memory, with no real waiting. A sleep jumps from one event to the
 * next, first queuing the keys now due, then running a refresh pass if one is due and the window
 * is open. Those passes fill the presented copy through uploadRows.
 */
#include "headless.h"

#include <algorithm>
#include <cstring>

#include "key_queue.h"
#include "screen_model.h"

HeadlessPlatform::HeadlessPlatform(double startSeconds) : startSeconds_(startSeconds) {}

void HeadlessPlatform::script(std::vector<ScriptedKey> keys) {
  // Stable, so keys scripted for the same millisecond arrive in the order given.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.atMs < b.atMs; });
  keys_ = std::move(keys);
  nextKey_ = 0;
  deliverDueKeys();
}

bool HeadlessPlatform::openWindow(const std::string& caption, std::string& error) {
  if (!openFailure_.empty()) {
    error = openFailure_;
    return false;
  }
  windowOpen_ = true;
  windowCaption_ = caption;
  return true;
}

void HeadlessPlatform::deliverDueKeys() {
  while (nextKey_ < keys_.size() && keys_[nextKey_].atMs <= nowMs_) {
    queueKey(keys_[nextKey_].key);
    ++nextKey_;
  }
}

void HeadlessPlatform::sleepMs(std::int32_t milliseconds) {
  // From time 0, sleepMs(25) stops at 10, 20 and 25 when no key is due, with passes at 10 and 20.
  const std::int64_t wakeMs = nowMs_ + milliseconds;
  while (nowMs_ < wakeMs) {
    std::int64_t next = std::min(wakeMs, nextPassMs_);
    if (nextKey_ < keys_.size()) {
      next = std::min(next, keys_[nextKey_].atMs);
    }
    // An event exactly at the stop time still happens; a later one ends the run.
    if (next > stopAtMs_) {
      nowMs_ = stopAtMs_;
      throw StopRun{};
    }
    nowMs_ = std::max(next, nowMs_);
    deliverDueKeys();
    if (nowMs_ >= nextPassMs_) {
      nextPassMs_ += passIntervalMs;
      if (windowOpen_) {
        theScreen().refreshPass(*this, false);
      }
    }
  }
}

void HeadlessPlatform::waitForKeyQueued() {
  // With no key left the target lies one past the stop time, so the sleep throws StopRun.
  const std::int64_t next = nextKey_ < keys_.size() ? keys_[nextKey_].atMs : stopAtMs_ + 1;
  sleepMs(static_cast<std::int32_t>(std::max<std::int64_t>(next - nowMs_, 1)));
}

void HeadlessPlatform::uploadRows(int firstRow, int rowCount, const Color* pixels) {
  std::memcpy(&presented_[static_cast<std::size_t>(firstRow) * screenWidth], pixels,
              static_cast<std::size_t>(rowCount) * screenWidth * sizeof(Color));
}

void resetServices(HeadlessPlatform& platform) {
  theScreen().unlockForGame();
  {
    const std::lock_guard lock(theScreen().mutex());
    theScreen().reset();
  }
  resetKeyQueue();
  reseed(5489);
  installPlatform(platform);
}
