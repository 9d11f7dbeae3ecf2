// The browser's platform as a home of the contract, in a page of its own: presses are keyboard
// events dispatched to the page as the browser's own are, and what the window shows is read from
// the canvas. The table runs once through; each case's verdict is left on the page
// (window.contractResults), and window.contractFinished says when all are in.

#include <emscripten/emscripten.h>

#include <array>
#include <string>

#include "browser.h"
#include "contract.h"
#include "key_queue.h"
#include "screen_model.h"
#include "web_platform.h"

namespace {

// clang-format off
// A press is the key going down and up again, as the browser's keyboard makes it.
EM_JS(void, dispatchKeyLater, (int atMs, const char* key, const char* code, int shift), {
  const init = {key: UTF8ToString(key), code: UTF8ToString(code), shiftKey: shift !== 0,
                bubbles: true, cancelable: true};
  window.contractPending = (window.contractPending || 0) + 1;
  setTimeout(() => {
    window.dispatchEvent(new KeyboardEvent('keydown', init));
    window.dispatchEvent(new KeyboardEvent('keyup', init));
    --window.contractPending;
  }, atMs);
});

EM_JS(int, pressesPending, (), {
  return window.contractPending || 0;
});

EM_JS(int, canvasPixel, (int x, int y), {
  const data = Module.canvas.getContext('2d').getImageData(x, y, 1, 1).data;
  return (data[0] << 16) | (data[1] << 8) | data[2];
});

EM_JS(int, canvasPresents, (), {
  return window.contractPresents;
});

// The title element's own text: document.title would fold the caption's run of spaces.
EM_JS(void, readTitle, (char* buffer, int size), {
  const title = document.querySelector('title');
  stringToUTF8(title ? title.textContent : "", buffer, size);
});

EM_JS(void, reportCase, (const char* name, const char* verdict, const char* details), {
  window.contractResults.push({name: UTF8ToString(name), verdict: UTF8ToString(verdict),
                               details: UTF8ToString(details)});
});

EM_JS(void, reportFinished, (), {
  window.contractFinished = true;
});
// clang-format on

struct BrowserKey {
  const char* key;
  const char* code;
};

BrowserKey browserKey(Press press) {
  switch (press) {
    case Press::Up:
      return {"ArrowUp", "ArrowUp"};
    case Press::Down:
      return {"ArrowDown", "ArrowDown"};
    case Press::Left:
      return {"ArrowLeft", "ArrowLeft"};
    case Press::Right:
      return {"ArrowRight", "ArrowRight"};
    case Press::Enter:
      return {"Enter", "Enter"};
    case Press::Escape:
      return {"Escape", "Escape"};
    case Press::F1:
      return {"F1", "F1"};
    case Press::Shift:
      return {"Shift", "ShiftLeft"};
    case Press::LetterA:
    case Press::Close:  // never asked for: a page has no close request
      break;
  }
  return {"a", "KeyA"};
}

class WebHome final : public ContractHome {
 public:
  void schedule(const std::vector<TimedPress>& presses) override {
    for (const TimedPress& timed : presses) {
      const BrowserKey key = browserKey(timed.press);
      dispatchKeyLater(timed.atMs, key.key, key.code, timed.press == Press::Shift ? 1 : 0);
    }
  }
  void awaitPresses() override {
    while (pressesPending() > 0) {
      sleepMs(10);
    }
  }
  bool canRequestClose() const override { return false; }
  Color shownPixel(int x, int y) override { return static_cast<Color>(canvasPixel(x, y)); }
  std::string shownCaption() override {
    std::array<char, 512> title{};
    readTitle(title.data(), static_cast<int>(title.size()));
    return title.data();
  }
  int presentCount() override { return canvasPresents(); }
  // The browser runs its events meanwhile; the platform's own turn, its pass, is not taken.
  void windowTurnUnderLock(int milliseconds) override { pauseInBrowser(milliseconds); }
};

// Back to a black screen shown whole, an empty queue and the key-pressed flag clear, as a fresh
// window would start.
void startAfresh(WebHome& home) {
  home.awaitPresses();
  clearScreen();
  sleepMs(50);
  while (readKey() != Key::None) {
  }
}

}  // namespace

int main() {
  installPlatform(webPlatform());
  openScreen(screenWidth, screenHeight, 32, 1, false);
  WebHome home;
  for (const ContractCase& contractCase : contractCases()) {
    startAfresh(home);
    CaseReport report;
    contractCase.run(home, report);
    std::string details;
    for (const std::string& failure : report.failures) {
      details += failure + "\n";
    }
    const char* verdict = !report.skipped.empty()   ? "skipped"
                          : report.failures.empty() ? "passed"
                                                    : "failed";
    reportCase(contractCase.name, verdict,
               report.skipped.empty() ? details.c_str() : report.skipped.c_str());
  }
  reportFinished();
}
