/*
 * Lets the rest of the program treat Wayland and X11 as one window system: commands go to both,
 * and a yes-or-no question is answered yes when either says so. It also collects the reasons they
 * give for a missing display, leaving out a system whose driver SDL_VIDEODRIVER rules out.
 */
#include "window_system.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // Without the cast, a negative char would be undefined behaviour in tolower.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

enum class DriverChoice { RuledOut, MayBeTried, AskedFor };

// SDL_VIDEODRIVER, when set, is the comma-separated list of the only drivers SDL tries, named in
// any case; a display that SDL never tried is no reason it found none.
DriverChoice sdlChoiceOf(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // Set but empty counts the same as unset.
  std::string_view list = asked != nullptr ? asked : "";
  if (list.empty()) {
    return DriverChoice::MayBeTried;
  }
  // Only the list shrinks here; the test on driver keeps an empty name from matching an empty
  // entry, as in "x11,". For "x11,Wayland" and the driver "wayland", the first entry fails, four
  // characters are dropped, and the rest matches whatever its case.
  while (!driver.empty()) {
    const std::size_t comma = list.find(',');
    if (sameNameIgnoringCase(list.substr(0, comma), driver)) {
      return DriverChoice::AskedFor;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    list.remove_prefix(comma + 1);
  }
  return DriverChoice::RuledOut;
}

// Wayland's first: a session that names both is a Wayland one, with X beside it for programs that
// know no other.
std::array<WindowSystem*, 2> eachWindowSystem() {
  return {&waylandWindowSystem(), &x11WindowSystem()};
}

class EveryWindowSystem final : public WindowSystem {
 public:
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
    // Asked in order until one says yes, so X11 is not asked after a yes from Wayland.
    return std::ranges::any_of(
        systems_, [](WindowSystem* system) { return system->managerKeepsFullScreen(); });
  }
  bool managerMissing() override {
    return std::ranges::any_of(systems_,
                               [](WindowSystem* system) { return system->managerMissing(); });
  }
  void leaveFullScreenAsManager() override {
    forEach([](WindowSystem& system) { system.leaveFullScreenAsManager(); });
  }
  void checkWindowExists() override {
    forEach([](WindowSystem& system) { system.checkWindowExists(); });
  }
  bool windowDestroyedByOthers() override {
    return std::ranges::any_of(
        systems_, [](WindowSystem* system) { return system->windowDestroyedByOthers(); });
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

  // Pointers to objects owned elsewhere, fetched once when this object is made.
  const std::array<WindowSystem*, 2> systems_ = eachWindowSystem();
};

}  // namespace

WindowSystem& windowSystems() {
  // Made on the first call and shared by all later ones.
  static EveryWindowSystem every;
  return every;
}

std::string displayCauses() {
  std::string causes;
  for (WindowSystem* system : eachWindowSystem()) {
    const DriverChoice choice = sdlChoiceOf(system->videoDriver());
    if (choice == DriverChoice::RuledOut) {
      continue;
    }
    // A system with nothing to say returns an empty string and adds no separator; two causes A and
    // B are joined as "A; and B".
    if (const std::string cause = system->displayCause(choice == DriverChoice::AskedFor);
        !cause.empty()) {
      causes += (causes.empty() ? "" : "; and ") + cause;
    }
  }
  return causes;
}

// The driver counts as asked for, whatever SDL_VIDEODRIVER says. An empty name, or one that
// belongs to neither system, gives an empty string.
std::string displayCauseOf(std::string_view driver) {
  for (WindowSystem* system : eachWindowSystem()) {
    if (!driver.empty() && sameNameIgnoringCase(system->videoDriver(), driver)) {
      return system->displayCause(true);
    }
  }
  return {};
}
