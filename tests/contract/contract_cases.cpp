// The cases of the platform contract. They use the services as the game does and read the result
// back through the home's adapter, so one text serves the virtual clock and the real ones alike;
// time is read from the platform's own clock, and every wait on a real home has a deadline far
// beyond what a loaded machine needs.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "contract.h"
#include "key_queue.h"
#include "screen_model.h"

namespace {

// Longest a home may take to show a drawing or queue a delivered key.
constexpr double settleDeadlineMs = 5000;
// A key at this time ends a wait that the key under test failed to end, so that no case hangs;
// the wait under test ends long before it.
constexpr int rescueAtMs = 1500;

constexpr Color black = 0x000000;

double nowMs() {
  return secondsNow() * 1000;
}

// Pauses in short steps, as a game does, until the condition holds or the deadline passes.
template <typename Condition>
bool within(double deadlineMs, Condition condition) {
  const double end = nowMs() + deadlineMs;
  while (!condition()) {
    if (nowMs() > end) {
      return false;
    }
    sleepMs(10);
  }
  return true;
}

std::string keyName(Key key) {
  static constexpr const char* names[] = {"None", "Up",     "Down",  "Left",  "Right",
                                          "F1",   "Escape", "Enter", "Close", "Other"};
  return names[static_cast<int>(key)];
}

std::string keyList(const std::vector<Key>& keys) {
  std::string text = "[";
  for (const Key key : keys) {
    text += (text.size() > 1 ? ", " : "") + keyName(key);
  }
  return text + "]";
}

// The keys the presses queue, oldest first.
std::vector<Key> keysOf(const std::vector<TimedPress>& presses) {
  std::vector<Key> keys;
  for (const TimedPress& timed : presses) {
    if (const std::optional<Key> key = keyOf(timed.press)) {
      keys.push_back(*key);
    }
  }
  return keys;
}

std::vector<Key> lastOf(std::vector<Key> keys, std::size_t count) {
  if (keys.size() > count) {
    keys.erase(keys.begin(), keys.end() - static_cast<std::ptrdiff_t>(count));
  }
  return keys;
}

// Once every scheduled press has arrived, reads keys as the game does until as many came as
// expected (or the deadline passed), and compares them with what was expected.
void expectQueued(ContractHome& home, CaseReport& report, const std::vector<Key>& expected,
                  const std::string& when) {
  home.awaitPresses();
  std::vector<Key> read;
  within(settleDeadlineMs, [&] {
    for (Key key = readKey(); key != Key::None; key = readKey()) {
      read.push_back(key);
    }
    return read.size() >= expected.size();
  });
  report.check(read == expected,
               when + ": the queue held " + keyList(read) + ", not " + keyList(expected));
}

// A pause of this long with the presses scheduled at its start; returns how long it lasted.
double timedPause(ContractHome& home, const std::vector<TimedPress>& presses, int pauseMs) {
  home.schedule(presses);
  const double start = nowMs();
  sleepMs(pauseMs);
  return nowMs() - start;
}

// How long waitForKeyPress waited with the presses scheduled at its start.
double timedWait(ContractHome& home, const std::vector<TimedPress>& presses) {
  home.schedule(presses);
  const double start = nowMs();
  waitForKeyPress();
  return nowMs() - start;
}

// A real clock may step by up to a millisecond: a pause that ends within one of its time has
// lasted it.
bool lastedAtLeast(double elapsedMs, int wantedMs) {
  return elapsedMs >= wantedMs - 1;
}

void checkPauseLength(CaseReport& report, double elapsedMs, int pauseMs, const std::string& what) {
  report.check(lastedAtLeast(elapsedMs, pauseMs), "a pause of " + std::to_string(pauseMs) + " ms " +
                                                      what + " ended after " +
                                                      std::to_string(elapsedMs) + " ms");
}

// Every kind of key, those the game reads and those it never sees, one every 10 ms.
void pauseOutlastsAFloodOfKeys(ContractHome& home, CaseReport& report) {
  constexpr Press kinds[] = {Press::Up,    Press::Shift, Press::LetterA,
                             Press::Right, Press::Shift, Press::Down};
  std::vector<TimedPress> flood;
  for (int i = 0; i < 30; ++i) {
    flood.push_back({i * 10, kinds[static_cast<std::size_t>(i) % std::size(kinds)]});
  }
  constexpr int pauseMs = 300;
  checkPauseLength(report, timedPause(home, flood, pauseMs), pauseMs, "in a flood of keys");
  expectQueued(home, report, lastOf(keysOf(flood), keyQueueCapacity), "after the flood");
}

void pauseOutlastsACloseRequest(ContractHome& home, CaseReport& report) {
  if (!home.canRequestClose()) {
    report.skipped = "this home has no close request";
    return;
  }
  const std::vector<TimedPress> close = {{20, Press::Close}, {60, Press::Shift}};
  constexpr int pauseMs = 300;
  checkPauseLength(report, timedPause(home, close, pauseMs), pauseMs, "with a close request");
  expectQueued(home, report, {Key::Close}, "after the pause");
}

void waitEndsOnAKeyPressedDuringIt(ContractHome& home, CaseReport& report) {
  const std::vector<TimedPress> presses = {{200, Press::Up}, {rescueAtMs, Press::Down}};
  const double waited = timedWait(home, presses);
  report.check(lastedAtLeast(waited, 200) && waited < rescueAtMs - 200,
               "a wait with a key at 200 ms ended after " + std::to_string(waited) + " ms");
  // The key that ended the wait is still there for the next read.
  expectQueued(home, report, {Key::Up, Key::Down}, "after the wait");
}

// The window has the pause to queue the key; a wait that needs even one look after its first
// lasts 50 ms.
void waitEndsAtOnceOnAKeyQueuedSinceTheLastRead(ContractHome& home, CaseReport& report) {
  timedPause(home, {{20, Press::LetterA}}, 200);
  home.awaitPresses();
  const double waited = timedWait(home, {});
  report.check(waited < 50, "a wait after a key queued since the last read took " +
                                std::to_string(waited) + " ms");
  expectQueued(home, report, {Key::Other}, "after the wait");
}

// Neither a key still queued after a read nor the key that ended the last wait ends the next one.
void keyQueuedBeforeTheLastReadOrWaitDoesNotEndAWait(ContractHome& home, CaseReport& report) {
  timedPause(home, {{0, Press::Up}, {10, Press::Down}}, 200);
  home.awaitPresses();
  report.check(readKey() == Key::Up, "the first key read is not the first pressed");
  home.schedule({{300, Press::Left}, {700, Press::Enter}, {rescueAtMs, Press::Escape}});
  const double start = nowMs();
  waitForKeyPress();
  const double firstEnded = nowMs() - start;
  waitForKeyPress();
  const double secondEnded = nowMs() - start;
  report.check(
      lastedAtLeast(firstEnded, 300) && firstEnded < 700,
      "after a read, a wait with a key at 300 ms ended at " + std::to_string(firstEnded) + " ms");
  report.check(
      lastedAtLeast(secondEnded, 700) && secondEnded < rescueAtMs - 200,
      "the wait after it, with a key at 700 ms, ended at " + std::to_string(secondEnded) + " ms");
  expectQueued(home, report, {Key::Down, Key::Left, Key::Enter, Key::Escape}, "after the waits");
}

void closeRequestEndsAWait(ContractHome& home, CaseReport& report) {
  if (!home.canRequestClose()) {
    report.skipped = "this home has no close request";
    return;
  }
  const double waited = timedWait(home, {{200, Press::Close}, {rescueAtMs, Press::Up}});
  report.check(
      lastedAtLeast(waited, 200) && waited < rescueAtMs - 200,
      "a wait with a close request at 200 ms ended after " + std::to_string(waited) + " ms");
  expectQueued(home, report, {Key::Close, Key::Up}, "after the wait");
}

// Sixteen presses between two reads, each kind of key the game tells apart among them.
void keysComeInOrderAndAFullQueueDropsTheOldest(ContractHome& home, CaseReport& report) {
  constexpr Press kinds[] = {Press::Up,    Press::Down, Press::Left,    Press::Right,
                             Press::Enter, Press::F1,   Press::LetterA, Press::Escape};
  std::vector<TimedPress> presses;
  for (int i = 0; i < 16; ++i) {
    presses.push_back({i * 5, kinds[static_cast<std::size_t>(i * 3) % std::size(kinds)]});
  }
  timedPause(home, presses, 200);
  expectQueued(home, report, lastOf(keysOf(presses), keyQueueCapacity), "after 16 presses");
}

void fullQueueKeepsACloseRequest(ContractHome& home, CaseReport& report) {
  if (!home.canRequestClose()) {
    report.skipped = "this home has no close request";
    return;
  }
  std::vector<TimedPress> presses = {{0, Press::Close}};
  for (int i = 1; i <= keyQueueCapacity; ++i) {
    presses.push_back({i * 5, i % 2 == 0 ? Press::Left : Press::Right});
  }
  timedPause(home, presses, 200);
  std::vector<Key> expected = lastOf(keysOf(presses), keyQueueCapacity - 1);
  expected.insert(expected.begin(), Key::Close);
  expectQueued(home, report, expected, "after a close request and 15 keys");
}

void captionShowsAsSetCutTo127Characters(ContractHome& home, CaseReport& report) {
  const std::string caption = "13 Punkte    Laenge = 2";
  setCaption(caption);
  report.check(within(settleDeadlineMs, [&] { return home.shownCaption() == caption; }),
               "the window shows \"" + home.shownCaption() + "\", not \"" + caption + "\"");
  std::string longCaption;
  while (longCaption.size() < 200) {
    longCaption += "1234567890 Punkte    Laenge = 42 ";
  }
  const std::string cut = longCaption.substr(0, ScreenModel::captionLimit);
  setCaption(longCaption);
  report.check(within(settleDeadlineMs, [&] { return home.shownCaption() == cut; }),
               "a caption of " + std::to_string(longCaption.size()) + " characters shows as " +
                   std::to_string(home.shownCaption().size()));
}

// Every present happens under the lock, so none may come while the game holds it. (A window may
// present again on its own, such as when it was uncovered, so the pictures are counted only
// within the lock.)
void batchDrawnUnderTheLockShowsOnlyAfterTheUnlock(ContractHome& home, CaseReport& report) {
  constexpr Color red = 0xc02020;
  constexpr Color green = 0x20c020;
  constexpr Color blue = 0x2020c0;
  fillBox(0, 0, 7, 7, red);
  report.check(within(settleDeadlineMs, [&] { return home.shownPixel(0, 0) == red; }),
               "a drawing outside the lock never showed");
  lockScreen();
  const int before = home.presentCount();
  fillBox(8, 0, 15, 7, green);
  home.windowTurnUnderLock(200);
  const bool shownEarly = home.shownPixel(8, 0) != black || home.presentCount() != before;
  drawImage(16, 0, createImage(spriteSize, spriteSize, blue), DrawMode::Copy);
  unlockScreen();
  report.check(!shownEarly, "part of the batch showed while the game held the lock");
  report.check(
      within(settleDeadlineMs,
             [&] { return home.shownPixel(8, 0) == green && home.shownPixel(16, 0) == blue; }),
      "the batch did not show after the unlock");
}

// The window gets every reason to pass (keys, a new caption, time) but nothing new to show.
void passWithNothingChangedPresentsNothing(ContractHome& home, CaseReport& report) {
  fillBox(40, 40, 47, 47, 0xffffff);
  within(settleDeadlineMs, [&] { return home.shownPixel(40, 40) == 0xffffff; });
  sleepMs(200);  // for whatever a window just opened still presents on its own
  const int before = home.presentCount();
  const std::vector<TimedPress> presses = {
      {0, Press::Shift}, {40, Press::Up}, {80, Press::LetterA}, {120, Press::Shift}};
  home.schedule(presses);
  setCaption("0 Punkte    Laenge = 1");
  sleepMs(300);
  expectQueued(home, report, keysOf(presses), "after the presses");
  sleepMs(100);
  report.check(home.presentCount() == before, std::to_string(home.presentCount() - before) +
                                                  " pictures presented with nothing changed");
}

constexpr ContractCase cases[] = {
    {"APauseOutlastsAFloodOfKeys", pauseOutlastsAFloodOfKeys},
    {"APauseOutlastsACloseRequest", pauseOutlastsACloseRequest},
    {"AWaitEndsOnAKeyPressedDuringIt", waitEndsOnAKeyPressedDuringIt},
    {"AWaitEndsAtOnceOnAKeyQueuedSinceTheLastRead", waitEndsAtOnceOnAKeyQueuedSinceTheLastRead},
    {"AKeyQueuedBeforeTheLastReadOrWaitDoesNotEndAWait",
     keyQueuedBeforeTheLastReadOrWaitDoesNotEndAWait},
    {"ACloseRequestEndsAWait", closeRequestEndsAWait},
    {"KeysComeInOrderAndAFullQueueDropsTheOldest", keysComeInOrderAndAFullQueueDropsTheOldest},
    {"AFullQueueKeepsACloseRequest", fullQueueKeepsACloseRequest},
    {"TheCaptionShowsAsSetCutTo127Characters", captionShowsAsSetCutTo127Characters},
    {"ABatchDrawnUnderTheLockShowsOnlyAfterTheUnlock",
     batchDrawnUnderTheLockShowsOnlyAfterTheUnlock},
    {"APassWithNothingChangedPresentsNothing", passWithNothingChangedPresentsNothing},
};

}  // namespace

std::span<const ContractCase> contractCases() {
  return cases;
}

std::optional<Key> keyOf(Press press) {
  switch (press) {
    case Press::Up:
      return Key::Up;
    case Press::Down:
      return Key::Down;
    case Press::Left:
      return Key::Left;
    case Press::Right:
      return Key::Right;
    case Press::Enter:
      return Key::Enter;
    case Press::Escape:
      return Key::Escape;
    case Press::F1:
      return Key::F1;
    case Press::Shift:
      return std::nullopt;
    case Press::LetterA:
      return Key::Other;
    case Press::Close:
      return Key::Close;
  }
  return std::nullopt;
}
