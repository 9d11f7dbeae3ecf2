// The browser's platform. A page has one thread, and it must not block; the game blocks anyway, in
// its pauses and key waits, and the page gets its turn there: the game is suspended (ASYNCIFY),
// and before and after each suspension it does what the desktop's window thread does, shows the
// rows drawn since the last pass and turns SDL's key events into queued keys. SDL reads the keys
// and holds the picture in the window's surface, whose changed rows alone go onto the page's
// canvas; the page scales the canvas and handles full screen.

#include "web_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "browser.h"
#include "embedded_files.h"
#include "key_queue.h"
#include "page_input.h"
#include "pixel_upload.h"
#include "screen_model.h"
#include "sdl_key_press.h"

namespace {

// A game whose ticks take no pause (enough speed bonuses) never sleeps; its drawing hands the
// page a turn this often, so that the picture and the keys keep up as on the desktop.
constexpr double longestTurnMs = 10;

double nowMs() {
  return pageClockMs();
}

class WebPlatform final : public Platform, private RefreshAndEventTarget, private ChangeListener {
 public:
  Outcome openWindow(const std::string& caption) override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return Outcome::failure(std::string("SDL could not start: ") + SDL_GetError());
    }
    window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               screenWidth, screenHeight, 0);
    SDL_Surface* surface = window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_BGR888) {
      const std::string reason = SDL_GetError();
      SDL_Quit();
      return Outcome::failure("SDL gave the canvas no surface of its usual kind: " + reason);
    }
    // Only keys matter to the game; the pointer's events would pile up in SDL's queue while the
    // menu sleeps.
    for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                              SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION}) {
      SDL_EventState(type, SDL_IGNORE);
    }
    // A key press ends the menu's wait for a key; nothing else needs to wake the game, and no
    // key ends a pause.
    SDL_AddEventWatch(
        [](void* /*unused*/, SDL_Event* event) {
          if (event->type == SDL_KEYDOWN) {
            wakeBrowserWait();
          }
          return 0;
        },
        nullptr);
    theScreen().setChangeListener(this);
    showCaptionOnPage(caption);
    turnStartedMs_ = nowMs();
    return Outcome::success();
  }

  void closeWindow() override {
    if (window_ != nullptr) {
      theScreen().setChangeListener(nullptr);
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      SDL_Quit();
    }
  }

  double secondsNow() override { return nowMs() / 1000; }

  // The pause runs its whole length, keys or none: they wait in SDL's queue meanwhile and are
  // queued, in their order, after it. A browser may call the timer back a little early; the
  // pause then goes on to its end. While the page is hidden the game waits, without a tick, until
  // it is shown again.
  void sleepMs(std::int32_t milliseconds) override {
    pass();
    const double endMs = nowMs() + milliseconds;
    do {
      pauseInBrowser(endMs - nowMs());
    } while (nowMs() < endMs);
    pass();
  }

  void waitForKeyQueued() override {
    pass();
    // A key pressed while the game ran is queued by this pass; no wake would come for it.
    if (!queuedKeys_) {
      waitUntilWoken();
      pass();
    }
  }

  // The sprites are built into the program, under the root of its (missing) file system.
  std::optional<std::string> executableDirectory() override { return std::string(); }
  // A page has no file of its own to be named after.
  std::string programName() override { return fallbackProgramName; }

  bool readFile(const std::string& path, std::size_t maxBytes,
                std::vector<std::uint8_t>& bytes) override {
    const std::optional<std::span<const std::uint8_t>> file = embeddedFile(path);
    if (!file) {
      return false;
    }
    const std::span<const std::uint8_t> read = file->first(std::min(file->size(), maxBytes));
    bytes.assign(read.begin(), read.end());
    return true;
  }

  void reportError(const std::string& line) override { tellPageError(line); }

  // A page cannot end its own process: the program, its window closed, tells the page and stays
  // suspended for good, so that none of its code runs again.
  [[noreturn]] void endProcess(int status) override {
    tellPageEnded(status);
    for (;;) {
      waitUntilWoken();
    }
  }

 private:
  void pass() {
    // The game's every pause and wait reads the gamepads, which the browser reports only when
    // asked: a press is queued before the game next reads a key, whatever its pace.
    queuedKeys_ = readPageGamepads();
    theScreen().refreshPass(*this);
    offerEscapeButton();
    turnStartedMs_ = nowMs();
  }

  // A page has nothing to quit to: its Esc button is offered while a game runs or is paused, and
  // withheld where the game waits for an answer to its words (the menu, "Game Over!"), where Esc
  // ends the program. The keyboard's Esc is left as it is.
  void offerEscapeButton() {
    const bool offered = !theScreen().showsText();
    if (offered != escapeOffered_) {
      escapeOffered_ = offered;
      offerEscapeOnPage(offered);
    }
  }

  void screenChanged() override {
    if (nowMs() - turnStartedMs_ >= longestTurnMs) {
      pass();
      pauseInBrowser(0);
    }
  }

  void uploadRows(int firstRow, int rowCount, const Color* pixels) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      return;
    }
    convertScreenRows(pixels, screenWidth, rowCount, surface->format->format,
                      static_cast<Uint8*>(surface->pixels) +
                          static_cast<std::ptrdiff_t>(firstRow) * surface->pitch,
                      surface->pitch);
    bandsToShow_.push_back({firstRow, rowCount});
  }

  // SDL_UpdateWindowSurface would copy the whole surface onto the canvas, whatever changed; a
  // tick changes a few bands of rows.
  void present() override {
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr) {
      for (const RowBand& band : bandsToShow_) {
        putRowsOnCanvas(surface->pixels, surface->pitch, band.first, band.count);
      }
    }
    bandsToShow_.clear();
  }

  // The page's title is the caption as it stands; the browser shows its run of spaces as one.
  // The page's own line shows it too, spaces kept.
  void applyCaption(const std::string& caption) override {
    SDL_SetWindowTitle(window_, caption.c_str());
    showCaptionOnPage(caption);
  }

  void handleEvents() override {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      if (event.type != SDL_KEYDOWN) {
        continue;
      }
      // SDL gives a keypad key the same code whether NumLock made it an arrow or a digit, and
      // knows NumLock only from presses of it inside the page; the page itself knows.
      KeyPress press = sdlKeyPress(event.key.keysym);
      press.numLock = pageSawNumLock();
      if (const std::optional<Key> key = translateKey(press)) {
        queueKey(*key);
        queuedKeys_ = true;
      }
    }
  }

  struct RowBand {
    int first;
    int count;
  };

  SDL_Window* window_ = nullptr;
  std::vector<RowBand> bandsToShow_;  // uploaded since the last present
  double turnStartedMs_ = 0;
  bool queuedKeys_ = false;     // by the last pass
  bool escapeOffered_ = false;  // withheld as the page starts
};

}  // namespace

Platform& webPlatform() {
  static WebPlatform platform;
  return platform;
}
