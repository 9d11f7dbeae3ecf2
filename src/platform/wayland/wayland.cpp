#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client-core.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

#include "quoted.h"
#include "standard_error.h"
#include "window_system.h"

namespace {

// An environment variable's value, empty when it is unset.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string lostCompositorLine;
// The game thread's check and the window thread's crash guard can find the compositor gone at
// the same moment; the first says the line and ends the game, the other only waits for that.
std::atomic<bool> lostLineSaid{false};

[[noreturn]] void endForLostCompositor() {
  if (!lostLineSaid.exchange(true)) {
    writeToStandardError(lostCompositorLine);
    _exit(1);
  }
  for (;;) {
    pause();
  }
}
// Held while the connection is asked, so that SDL cannot close it meanwhile.
std::mutex watchMutex;
wl_display* watchedDisplay = nullptr;
// Whether the compositor answered as SDL's video started, until the window's connection is
// watched: meanwhile SDL and libdecor can wait without end for one that died, and one that
// stops answering is the lost connection.
bool startingWithCompositor = false;

// Where the environment says the compositor listens, as Wayland's client library finds it.
sockaddr_un compositorAddress{};
bool compositorAddressKnown = false;
constexpr std::array crashSignals{SIGSEGV, SIGBUS};
std::array<struct sigaction, crashSignals.size()> previousActions{};

bool findCompositorAddress() {
  const std::string_view display = environment("WAYLAND_DISPLAY");
  std::string path(display.empty() ? "wayland-0" : display);
  if (path.front() != '/') {
    const std::string_view runtimeDir = environment("XDG_RUNTIME_DIR");
    if (!runtimeDir.starts_with('/')) {
      return false;
    }
    path = std::string(runtimeDir) + "/" + path;
  }
  if (path.size() >= sizeof compositorAddress.sun_path) {
    return false;
  }
  compositorAddress.sun_family = AF_UNIX;
  std::memcpy(compositorAddress.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Only calls that are safe in a signal handler: a socket, a connection tried, and closed.
bool compositorAnswers() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return true;  // no telling; the crash is then reported as it is
  }
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&compositorAddress),
                               sizeof compositorAddress) == 0;
  close(fd);
  return answers;
}

// A compositor on its way out may take connections for a moment longer than it serves the ones
// it has: it counts as gone if it stops answering within two seconds.
bool compositorGoing() {
  constexpr int tries = 100;
  constexpr timespec pause{0, 20'000'000};
  for (int i = 0; i < tries; ++i) {
    if (!compositorAnswers()) {
      return true;
    }
    nanosleep(&pause, nullptr);
  }
  return false;
}

// What SDL tells of the window; false when it is no Wayland window.
bool waylandInfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND;
}

// The window's connection, or nullptr when it is no Wayland window.
wl_display* waylandDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return waylandInfoOf(window, info) ? info.info.wl.display : nullptr;
}

// Whether the window is a Wayland one whose one size nobody has told the compositor. Where
// libdecor frames the window (the compositor draws no title bars, as GNOME's), libdecor holds
// a window that cannot be resized at its size itself, and saying it again commits the window
// before its first picture, which mutter logs as a broken client. libdecor owns the toplevel
// of a window it frames: SDL's own carries SDL's record of the window, as its surface does.
bool sizeLeftToUs(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!waylandInfoOf(window, info)) {
    return false;
  }
  auto* toplevel = reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel);
  auto* surface = reinterpret_cast<wl_proxy*>(info.info.wl.surface);
  return toplevel == nullptr || wl_proxy_get_user_data(toplevel) == wl_proxy_get_user_data(surface);
}

void onCrashDuringStartUp(int signal) {
  if (compositorGoing()) {
    endForLostCompositor();
  }
  // The default action, taken again as the fault repeats when the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
}

// What the game needs of a Wayland display beyond SDL 2. SDL never tells the compositor that a
// window of fixed size has one size (under X it does), so a tiling compositor would stretch the
// window into a tile. And it cannot end in one clean line when the compositor goes away: it
// reports a broken connection only as a quit request, which the game does not act on (closing is
// the game's own decision, taken on the Close key), and while it shows a window it waits for the
// compositor's first answer without end, also from one that died meanwhile.
class WaylandWindowSystem final : public WindowSystem {
 public:
  std::string_view videoDriver() const override { return "wayland"; }

  // A Wayland display named relative to a runtime directory that is not set cannot be found. One
  // named, or asked for by its driver and left to the default, is asked whether it answers; a
  // compositor killed while SDL started may answer for a moment longer.
  std::string displayCause(bool askedFor) override {
    const std::string_view wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty() && wayland.front() != '/' &&
        !environment("XDG_RUNTIME_DIR").starts_with('/')) {
      return "WAYLAND_DISPLAY is set to " + quoted(wayland) +
             " but XDG_RUNTIME_DIR, the directory of its socket, is not";
    }
    // A compositor reached through an inherited socket has no address to ask.
    if ((wayland.empty() && !askedFor) || !environment("WAYLAND_SOCKET").empty()) {
      return {};
    }
    if (findCompositorAddress() && !compositorGoing()) {
      return {};
    }
    if (wayland.empty()) {
      return "WAYLAND_DISPLAY is not set";
    }
    return "no Wayland compositor answers on display " + quoted(wayland);
  }

  // Under the watch's lock: the game thread may already be checking the connection.
  void guardConnection(const std::string& programName) override {
    const std::lock_guard lock(watchMutex);
    lostCompositorLine = programName + ": lost the connection to the display\n";
  }

  // SDL 2 crashes when the compositor goes away while the window opens: 2.26 while SDL's video
  // starts or its window is made (it reads the seat and the globals that the compositor never
  // announced), and in its clean-up after a start that the compositor's going made fail; 2.32
  // making the window's renderer for its surface.
  void beginStartUp() override {
    // A compositor reached through an inherited socket has no address to ask.
    compositorAddressKnown = environment("WAYLAND_SOCKET").empty() && findCompositorAddress();
    if (!compositorAddressKnown) {
      return;
    }
    {
      const std::lock_guard lock(watchMutex);
      startingWithCompositor = compositorAnswers();
    }
    struct sigaction action {};
    action.sa_handler = onCrashDuringStartUp;
    for (std::size_t i = 0; i < crashSignals.size(); ++i) {
      sigaction(crashSignals[i], &action, &previousActions[i]);
    }
  }

  void endStartUp() override {
    if (!compositorAddressKnown) {
      return;
    }
    for (std::size_t i = 0; i < crashSignals.size(); ++i) {
      sigaction(crashSignals[i], &previousActions[i], nullptr);
    }
    compositorAddressKnown = false;
  }

  // Before the window shows: showing waits for the compositor, which may die meanwhile.
  void watchWindow(SDL_Window* window, void (* /*windowGone*/)()) override {
    wl_display* display = waylandDisplayOf(window);
    const std::lock_guard lock(watchMutex);
    watchedDisplay = display;
    startingWithCompositor = false;
  }

  // Only where nothing has held the window at its size yet.
  void holdWindowSize(SDL_Window* window) override {
    if (!sizeLeftToUs(window)) {
      return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_SetWindowMinimumSize(window, width, height);
    SDL_SetWindowMaximumSize(window, width, height);
  }

  // Before a connection is watched, the compositor that answered as the start-up guard began and
  // no longer does counts as the lost connection.
  void checkConnection() override {
    const std::lock_guard lock(watchMutex);
    // A connection that failed once stays failed: libwayland keeps the first error for good.
    const bool lost = watchedDisplay != nullptr ? wl_display_get_error(watchedDisplay) != 0
                                                : startingWithCompositor && !compositorAnswers();
    if (lost) {
      endForLostCompositor();
    }
  }

  // Before SDL closes the connection.
  void unwatchWindow() override {
    const std::lock_guard lock(watchMutex);
    watchedDisplay = nullptr;
  }
};

}  // namespace

WindowSystem& waylandWindowSystem() {
  static WaylandWindowSystem wayland;
  return wayland;
}
