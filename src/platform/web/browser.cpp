// The page's side of the waits: JavaScript called from the game's thread, the only one a page has.

#include "browser.h"

#include <emscripten/emscripten.h>

// clang-format off
// The promise's resolve function is kept on the module, where the wake finds it. A wake runs
// inside an event handler with the game's code on the stack; resolving only queues the game's
// return, which runs once that handler is done.
EM_ASYNC_JS(void, suspendUntilWoken, (), {
  await new Promise(resolve => {
    Module.snakeWake = resolve;
  });
  Module.snakeWake = undefined;
});

// The timer alone ends the pause, then the page's being shown, if it is hidden by then.
EM_ASYNC_JS(void, suspendFor, (double milliseconds), {
  await new Promise(resolve => setTimeout(resolve, milliseconds));
  if (document.hidden) {
    await new Promise(resolve => {
      const shown = () => {
        if (!document.hidden) {
          document.removeEventListener('visibilitychange', shown);
          resolve();
        }
      };
      document.addEventListener('visibilitychange', shown);
    });
  }
});

EM_JS(void, resolveWait, (), {
  if (Module.snakeWake) {
    Module.snakeWake();
  }
});

EM_JS(int, readNumLock, (), {
  return Module.snakeNumLock ? 1 : 0;
});

EM_JS(void, callPageEnded, (int status), {
  if (Module.snakeEnded) {
    Module.snakeEnded(status);
  }
});
EM_JS(void, callPageError, (const char* line), {
  if (Module.snakeError) {
    Module.snakeError(UTF8ToString(line));
  }
});
// clang-format on

void pauseInBrowser(double milliseconds) {
  suspendFor(milliseconds);
}

void waitUntilWoken() {
  suspendUntilWoken();
}

void wakeBrowserWait() {
  resolveWait();
}

bool pageSawNumLock() {
  return readNumLock() != 0;
}

void tellPageEnded(int status) {
  callPageEnded(status);
}

void tellPageError(const std::string& line) {
  callPageError(line.c_str());
}
