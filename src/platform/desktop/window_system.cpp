#include "window_system.h"

#include <algorithm>
#include <array>

namespace {

class EveryWindowSystem final : public WindowSystem {
 public:
  std::string displayCause() override {
    std::string causes;
    for (WindowSystem* system : systems_) {
      if (const std::string cause = system->displayCause(); !cause.empty()) {
        causes += (causes.empty() ? "" : "; and ") + cause;
      }
    }
    return causes;
  }
  void guardConnection(const std::string& programName) override {
    forEach([&](WindowSystem& system) { system.guardConnection(programName); });
  }
  void beginStartUp() override {
    forEach([](WindowSystem& system) { system.beginStartUp(); });
  }
  void endStartUp() override {
    forEach([](WindowSystem& system) { system.endStartUp(); });
  }
  void showIcon(SDL_Window* window) override {
    forEach([&](WindowSystem& system) { system.showIcon(window); });
  }
  void watchWindow(SDL_Window* window, void (*windowGone)()) override {
    forEach([&](WindowSystem& system) { system.watchWindow(window, windowGone); });
  }
  void holdWindowSize(SDL_Window* window) override {
    forEach([&](WindowSystem& system) { system.holdWindowSize(window); });
  }
  bool managerKeepsFullScreen() override {
    return std::ranges::any_of(
        systems_, [](WindowSystem* system) { return system->managerKeepsFullScreen(); });
  }
  void checkWindowExists() override {
    forEach([](WindowSystem& system) { system.checkWindowExists(); });
  }
  void checkConnection() override {
    forEach([](WindowSystem& system) { system.checkConnection(); });
  }
  void unwatchWindow() override {
    forEach([](WindowSystem& system) { system.unwatchWindow(); });
  }

 private:
  template <typename Call>
  void forEach(const Call& call) {
    for (WindowSystem* system : systems_) {
      call(*system);
    }
  }

  const std::array<WindowSystem*, 2> systems_{&waylandWindowSystem(), &x11WindowSystem()};
};

}  // namespace

WindowSystem& windowSystems() {
  static EveryWindowSystem every;
  return every;
}
