// The headless twin as a home of the contract: presses are scripted keys at virtual times, and
// what its window shows is its presented copy of the screen.

#include <memory>
#include <optional>

#include "contract.h"
#include "headless.h"
#include "testing.h"

namespace {

class TwinHome final : public ContractHome {
 public:
  TwinHome() {
    resetServices(platform_);
    openScreen(screenWidth, screenHeight, 32, 1, false);
  }
  ~TwinHome() override { platform_.closeWindow(); }
  TwinHome(const TwinHome&) = delete;
  TwinHome& operator=(const TwinHome&) = delete;

  void schedule(const std::vector<TimedPress>& presses) override {
    std::vector<ScriptedKey> keys;
    for (const TimedPress& timed : presses) {
      if (const std::optional<Key> key = keyOf(timed.press)) {
        keys.push_back({platform_.nowMs() + timed.atMs, *key});
        lastPressMs_ = std::max(lastPressMs_, keys.back().atMs);
      }
    }
    platform_.script(std::move(keys));
  }
  void awaitPresses() override {
    if (lastPressMs_ >= platform_.nowMs()) {
      sleepMs(static_cast<std::int32_t>(lastPressMs_ - platform_.nowMs() + 1));
    }
  }
  bool canRequestClose() const override { return true; }
  Color shownPixel(int x, int y) override { return platform_.presentedPixel(x, y); }
  std::string shownCaption() override { return platform_.windowCaption(); }
  int presentCount() override { return platform_.presentCount(); }
  // The twin's window passes only inside the game's pauses, none of which may come now.
  void windowTurnUnderLock(int /*milliseconds*/) override {}

 private:
  HeadlessPlatform platform_;
  std::int64_t lastPressMs_ = 0;
};

}  // namespace

std::unique_ptr<ContractHome> openContractHome() {
  return std::make_unique<TwinHome>();
}
