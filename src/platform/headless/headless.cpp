#include "headless.h"

#include <algorithm>
#include <cstring>

#include "file_reader.h"
#include "key_queue.h"
#include "screen_model.h"

HeadlessPlatform::HeadlessPlatform(double startSeconds) : startSeconds_(startSeconds) {}

HeadlessPlatform::~HeadlessPlatform() {
  if (windowOpen_) {
    closeWindow();
  }
}

void HeadlessPlatform::script(std::vector<ScriptedKey> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.atMs < b.atMs; });
  keys_ = std::move(keys);
  nextKey_ = 0;
  // Keys due at once arrive before the program runs on, as if pressed just before; while the
  // game holds the screen lock they wait for the next pass, as at the real window.
  if (!theScreen().heldByGame()) {
    deliverDueKeys();
  }
}

Outcome HeadlessPlatform::openWindow(const std::string& caption) {
  if (!openFailure_.empty()) {
    return Outcome::failure(openFailure_);
  }
  windowOpen_ = true;
  windowCaption_ = caption;
  theScreen().setChangeListener(this);
  // The window's first pass shows the screen as it was opened.
  pass();
  return Outcome::success();
}

void HeadlessPlatform::closeWindow() {
  theScreen().setChangeListener(nullptr);
  windowOpen_ = false;
}

void HeadlessPlatform::pass() {
  lastPassMs_ = nowMs_;
  theScreen().refreshPass(*this);
}

void HeadlessPlatform::screenChanged() {
  if (windowOpen_) {
    pass();
  }
}

void HeadlessPlatform::deliverDueKeys() {
  while (nextKey_ < keys_.size() && keys_[nextKey_].atMs <= nowMs_) {
    queueKey(keys_[nextKey_].key);
    ++nextKey_;
  }
}

bool HeadlessPlatform::keyDue() const {
  return nextKey_ < keys_.size() && keys_[nextKey_].atMs <= nowMs_;
}

void HeadlessPlatform::sleepMs(std::int32_t milliseconds) {
  if (theScreen().heldByGame()) {
    throw LockHeldWhileWaiting{};
  }
  const std::int64_t wakeMs = nowMs_ + milliseconds;
  while (nowMs_ < wakeMs) {
    // Without a window nothing passes.
    const std::int64_t idlePassMs = windowOpen_ ? lastPassMs_ + idleBoundMs : wakeMs;
    std::int64_t next = std::min(wakeMs, idlePassMs);
    if (nextKey_ < keys_.size()) {
      next = std::min(next, keys_[nextKey_].atMs);
    }
    if (next > stopAtMs_) {
      nowMs_ = stopAtMs_;
      throw StopRun{};
    }
    nowMs_ = std::max(next, nowMs_);
    // A key press wakes the real window at once, and its pass queues the key under the lock.
    if (windowOpen_ && (nowMs_ >= idlePassMs || keyDue())) {
      pass();
    } else {
      deliverDueKeys();
    }
  }
}

std::optional<std::string> HeadlessPlatform::executableDirectory() {
  if (executablePath_.empty()) {
    return std::nullopt;
  }
  const std::size_t separator = executablePath_.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : executablePath_.substr(0, separator);
}

std::string HeadlessPlatform::programName() {
  return programNameFromPath(executablePath_);
}

bool HeadlessPlatform::readFile(const std::string& path, std::size_t maxBytes,
                                std::vector<std::uint8_t>& bytes) {
  pathsRead_.push_back(path);
  // The real reader, so that the tests meet the files as the game does.
  return readRegularFile(path, maxBytes, bytes);
}

void HeadlessPlatform::waitForKeyQueued() {
  const std::int64_t next = nextKey_ < keys_.size() ? keys_[nextKey_].atMs : stopAtMs_ + 1;
  sleepMs(static_cast<std::int32_t>(std::max<std::int64_t>(next - nowMs_, 1)));
}

void HeadlessPlatform::uploadRows(int firstRow, int rowCount, const Color* pixels) {
  std::memcpy(&presented_[static_cast<std::size_t>(firstRow) * screenWidth], pixels,
              static_cast<std::size_t>(rowCount) * screenWidth * sizeof(Color));
}
