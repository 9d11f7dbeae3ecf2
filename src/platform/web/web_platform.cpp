// The browser's platform. A page has one thread, and it must not block; the game blocks anyway, in
// its pauses and key waits, and the page gets its turn there: the game is suspended (ASYNCIFY),
// and before and after each suspension it does what the desktop's window thread does, shows the
// rows drawn since the last pass and queues the keys pressed meanwhile. The browser reports the
// keys through emscripten's HTML5 interface; the picture is the program's own, in the canvas's
// pixel order, and its changed rows alone go onto the page's canvas; the page scales the canvas
// and handles full screen.

#include "web_platform.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "browser.h"
#include "browser_key_press.h"
#include "embedded_files.h"
#include "key_queue.h"
#include "page_input.h"
#include "screen_model.h"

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
    if (emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                        &WebPlatform::keyDown) != EMSCRIPTEN_RESULT_SUCCESS) {
      return Outcome::failure("the page gives the program no key presses");
    }
    open_ = true;
    prepareCanvas(screenWidth, screenHeight);
    setPageTitle(caption);
    theScreen().setChangeListener(this);
    showCaptionOnPage(caption);
    turnStartedMs_ = nowMs();
    return Outcome::success();
  }

  void closeWindow() override {
    if (open_) {
      open_ = false;
      theScreen().setChangeListener(nullptr);
      emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    }
  }

  double secondsNow() override { return nowMs() / 1000; }

  // The pause runs its whole length, keys or none: they wait meanwhile and are queued, in their
  // order, after it. A browser may call the timer back a little early; the pause then goes on to
  // its end. While the page is hidden the game waits, without a tick, until it is shown again.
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
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(firstRow) * screenWidth;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(rowCount) * screenWidth;
    std::transform(pixels, pixels + count, picture_.begin() + first, canvasPixel);
    bandsToShow_.push_back({firstRow, rowCount});
  }

  void present() override {
    for (const RowBand& band : bandsToShow_) {
      putRowsOnCanvas(picture_.data(), band.first, band.count);
    }
    bandsToShow_.clear();
  }

  // The page's title is the caption as it stands; the browser shows its run of spaces as one.
  // The page's own line shows it too, spaces kept.
  void applyCaption(const std::string& caption) override {
    setPageTitle(caption);
    showCaptionOnPage(caption);
  }

  void handleEvents() override {
    for (const KeyPress& press : pressesSinceLastPass_) {
      if (const std::optional<Key> key = translateKey(press)) {
        queueKey(*key);
        queuedKeys_ = true;
      }
    }
    pressesSinceLastPass_.clear();
  }

  // A press waits for the next pass, which queues it in its order, as the desktop's window
  // thread does; one that queues a key ends a wait for a key. A held key's repeats are presses
  // too. What the browser does with the key is for the page's script to say.
  static EM_BOOL keyDown(int /*eventType*/, const EmscriptenKeyboardEvent* event, void* self) {
    const KeyPress press = browserKeyPress(BrowserKeyEvent{.key = event->key,
                                                           .code = event->code,
                                                           .location = event->location,
                                                           .shift = event->shiftKey != 0,
                                                           .ctrl = event->ctrlKey != 0,
                                                           .alt = event->altKey != 0,
                                                           .numLock = pageSawNumLock()});
    static_cast<WebPlatform*>(self)->pressesSinceLastPass_.push_back(press);
    if (translateKey(press)) {
      wakeBrowserWait();
    }
    return EM_FALSE;
  }

  // The canvas's image holds each pixel as the bytes R, G, B, alpha; the screen's colours are
  // 0x00RRGGBB, and the picture is opaque.
  static std::uint32_t canvasPixel(Color color) {
    const std::uint32_t red = (color >> 16) & 0xFFU;
    const std::uint32_t green = (color >> 8) & 0xFFU;
    const std::uint32_t blue = color & 0xFFU;
    return 0xFF000000U | (blue << 16) | (green << 8) | red;
  }

  struct RowBand {
    int first;
    int count;
  };

  bool open_ = false;
  std::vector<std::uint32_t> picture_ =
      std::vector<std::uint32_t>(static_cast<std::size_t>(screenWidth * screenHeight));
  std::vector<RowBand> bandsToShow_;  // uploaded since the last present
  std::vector<KeyPress> pressesSinceLastPass_;
  double turnStartedMs_ = 0;
  bool queuedKeys_ = false;     // by the last pass
  bool escapeOffered_ = false;  // withheld as the page starts
};

}  // namespace

Platform& webPlatform() {
  static WebPlatform platform;
  return platform;
}
