#pragma once
// The platform contract as one table of cases, run unchanged against every home: the headless
// twin, the desktop on any SDL video driver (natively and under Wine), and the page in a browser.
// A home takes part through a small adapter that installs its platform, delivers key presses the
// way its own input does, and reads back what its window has shown.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services.h"

// Key presses as a player makes them, before any translation into the game's keys.
enum class Press { Up, Down, Left, Right, Enter, Escape, F1, Shift, LetterA, Close };

// The key the game reads after a press; none for a press that queues nothing (Shift alone).
std::optional<Key> keyOf(Press press);

struct TimedPress {
  int atMs;  // after the call that schedules it
  Press press;
};

class ContractHome {
 public:
  virtual ~ContractHome() = default;

  // Delivers the presses at their times from now, from outside the game's own code as the
  // player's keyboard and the window's close button would; returns at once.
  virtual void schedule(const std::vector<TimedPress>& presses) = 0;
  // Returns once every scheduled press has been delivered, pausing the game while needed.
  virtual void awaitPresses() = 0;
  // Whether the home has a close request at all (a page has no close button of its own).
  virtual bool canRequestClose() const = 0;

  // What the window has shown: the picture's pixel as last presented, and the caption.
  virtual Color shownPixel(int x, int y) = 0;
  virtual std::string shownCaption() = 0;
  // How many pictures the window has presented so far.
  virtual int presentCount() = 0;
  // Gives the window its chance to run for a while the game holds the screen lock, as a long
  // drawing would: whatever the window does meanwhile must wait for the unlock.
  virtual void windowTurnUnderLock(int milliseconds) = 0;
};

// What one case found wrong; empty when the home keeps the contract there.
struct CaseReport {
  std::vector<std::string> failures;
  std::string skipped;  // why the case does not apply to this home, if it does not

  void check(bool ok, const std::string& what) {
    if (!ok) {
      failures.push_back(what);
    }
  }
};

struct ContractCase {
  const char* name;
  void (*run)(ContractHome& home, CaseReport& report);
};

// The table, in a fixed order. Each case expects an open screen, black, with an empty key queue.
std::span<const ContractCase> contractCases();

// A fresh home with its screen open, black, and the key queue empty; each home's adapter for
// the test runner defines it. Destroying it closes the window.
std::unique_ptr<ContractHome> openContractHome();
