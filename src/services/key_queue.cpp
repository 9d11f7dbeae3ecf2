#include "key_queue.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "testing.h"

namespace {

// A fixed ring, so that queueing a key never allocates.
struct KeyQueue {
  std::mutex mutex;
  std::condition_variable queued;
  std::array<Key, keyQueueCapacity> ring{};
  int oldest = 0;
  int count = 0;
  bool keyPressed = false;
};

KeyQueue& queue() {
  static KeyQueue instance;
  return instance;
}

}  // namespace

void queueKey(Key key) {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  if (q.count == keyQueueCapacity) {
    q.oldest = (q.oldest + 1) % keyQueueCapacity;
    --q.count;
  }
  q.ring[static_cast<std::size_t>((q.oldest + q.count) % keyQueueCapacity)] = key;
  ++q.count;
  q.keyPressed = true;
  q.queued.notify_all();
}

Key takeKey() {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  q.keyPressed = false;
  if (q.count == 0) {
    return Key::None;
  }
  const Key key = q.ring[static_cast<std::size_t>(q.oldest)];
  q.oldest = (q.oldest + 1) % keyQueueCapacity;
  --q.count;
  return key;
}

bool takeKeyPressed() {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  return std::exchange(q.keyPressed, false);
}

int queuedKeyCount() {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  return q.count;
}

void waitUntilKeyQueued(int timeoutMs) {
  KeyQueue& q = queue();
  std::unique_lock lock(q.mutex);
  q.queued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&q] { return q.count > 0; });
}

void resetKeyQueue() {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  q.oldest = 0;
  q.count = 0;
  q.keyPressed = false;
}
