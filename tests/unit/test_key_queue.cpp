// What must hold however the keys come: the queue keeps its newest keys but never drops a close
// request, and a close request always ends the program at the next key read.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "fixture.h"
#include "key_queue.h"

namespace {

using KeyQueueTest = HeadlessTest;
using CloseRequestTest = HeadlessTest;

// A held key repeats about every 30 ms; a flood sends one every 5 ms, 24 to a tick of 120 ms.
std::vector<ScriptedKey> repeated(Key key, std::int64_t fromMs, std::int64_t toMs,
                                  std::int64_t everyMs) {
  std::vector<ScriptedKey> keys;
  for (std::int64_t at = fromMs; at <= toMs; at += everyMs) {
    keys.push_back({at, key});
  }
  return keys;
}

// Runs of equal keys written out: {{Key::Up, 3}, {Key::Close, 1}} is Up, Up, Up, Close.
std::vector<Key> keyRuns(std::initializer_list<std::pair<Key, int>> runs) {
  std::vector<Key> keys;
  for (const auto& [key, count] : runs) {
    keys.insert(keys.end(), static_cast<std::size_t>(count), key);
  }
  return keys;
}

TEST_F(KeyQueueTest, AFullQueueDropsItsOldestKeyButNeverAClose) {
  struct Case {
    const char* what;
    std::vector<Key> presses;
    std::vector<Key> read;
  };
  const Case cases[] = {
      {"after a flood", keyRuns({{Key::Up, 20}, {Key::Close, 1}}),
       keyRuns({{Key::Up, 14}, {Key::Close, 1}})},
      {"before a flood", keyRuns({{Key::Close, 1}, {Key::Up, 20}}),
       keyRuns({{Key::Close, 1}, {Key::Up, 14}})},
      {"inside a flood", keyRuns({{Key::Up, 1}, {Key::Close, 1}, {Key::Down, 20}}),
       keyRuns({{Key::Close, 1}, {Key::Down, 14}})},
      {"nothing but Close, then one key", keyRuns({{Key::Close, 15}, {Key::Up, 1}}),
       keyRuns({{Key::Close, 14}, {Key::Up, 1}})},
  };
  for (const Case& c : cases) {
    resetKeyQueue();
    for (const Key key : c.presses) {
      queueKey(key);
    }
    std::vector<Key> read;
    for (Key key = readKey(); key != Key::None; key = readKey()) {
      read.push_back(key);
    }
    EXPECT_EQ(read, c.read) << c.what;
  }
}

// Each run starts a game with F1 at 5 ms, so the game's ticks read their keys at 125, 245, 365
// ms and on; a close request must end the program at the first key read after it.
TEST_F(CloseRequestTest, ACloseRequestEndsTheGameAtTheNextKeyReadWhateverCameWithIt) {
  struct Case {
    const char* what;
    std::vector<ScriptedKey> keys;
    std::int64_t endsAtMs;
  };
  const auto withF1 = [](std::vector<ScriptedKey> keys) {
    keys.push_back({5, Key::F1});
    return keys;
  };
  const auto flood = [&withF1](Key key, std::int64_t everyMs, std::int64_t closeAtMs) {
    std::vector<ScriptedKey> keys = withF1(repeated(key, 40, 2000, everyMs));
    keys.push_back({closeAtMs, Key::Close});
    return keys;
  };
  const Case cases[] = {
      {"behind an arrow", withF1({{40, Key::Right}, {60, Key::Close}}), 125},
      {"behind Escape", withF1({{40, Key::Escape}, {60, Key::Close}}), 125},
      {"behind Enter", withF1({{40, Key::Enter}, {60, Key::Close}}), 125},
      {"among a held arrow's repeats", flood(Key::Right, 30, 300), 365},
      {"with 24 newer arrows behind it", flood(Key::Down, 5, 126), 245},
      {"in the middle of a flood", flood(Key::Up, 5, 301), 365},
  };
  for (const Case& c : cases) {
    restartAt(1000);
    platform.script(c.keys);
    platform.stopAt(5000);
    EXPECT_EQ(runProgram(), 0) << c.what;
    EXPECT_EQ(platform.nowMs(), c.endsAtMs) << c.what;
    EXPECT_FALSE(platform.windowOpen()) << c.what;
  }
}

}  // namespace
