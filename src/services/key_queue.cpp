#include "key_queue.h"

#include <array>
#include <chrono>  // only the duration a timed wait takes; the clocks are the platforms'
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// A fixed ring, so that queueing a key never allocates.
struct KeyQueue {
  std::mutex mutex;
  std::condition_variable queued;
  std::array<Key, keyQueueCapacity> ring{};
  int oldest = 0;
  int count = 0;
  bool keyPressed = false;

  // The key `age` places after the oldest.
  Key& at(int age) { return ring[static_cast<std::size_t>((oldest + age) % keyQueueCapacity)]; }
};

KeyQueue& queue() {
  static KeyQueue instance;
  return instance;
}

// Makes room in a full queue by dropping its oldest key other than Close, so that no flood of
// keys, auto-repeat included, can push a close request out. Only a queue holding nothing but
// Close drops one of them, and a Close is still left.
void dropOldestKeyButClose(KeyQueue& q) {
  int drop = 0;
  while (drop < q.count && q.at(drop) == Key::Close) {
    ++drop;
  }
  if (drop == q.count) {
    drop = 0;
  }
  for (int age = drop; age + 1 < q.count; ++age) {
    q.at(age) = q.at(age + 1);
  }
  --q.count;
}

}  // namespace

void queueKey(Key key) {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  if (q.count == keyQueueCapacity) {
    dropOldestKeyButClose(q);
  }
  q.at(q.count) = key;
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
  const Key key = q.at(0);
  q.oldest = (q.oldest + 1) % keyQueueCapacity;
  --q.count;
  return key;
}

bool takeKeyPressed() {
  KeyQueue& q = queue();
  const std::lock_guard lock(q.mutex);
  return std::exchange(q.keyPressed, false);
}

void waitUntilKeyQueued(int timeoutMs) {
  KeyQueue& q = queue();
  std::unique_lock lock(q.mutex);
  q.queued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&q] { return q.count > 0; });
}
