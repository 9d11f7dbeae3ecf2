// The page's side of the waits: JavaScript called from the game's thread, the only one a page has.

#include "browser.h"

#include <emscripten/emscripten.h>

// clang-format off
// The promise's resolve function is kept on the module, where the wake finds it. A wake runs
// inside an event handler with the game's code on the stack; resolving only queues the game's
// return, which runs once that handler is done.
EM_ASYNC_JS(void, suspendUntilWoken, (double timeoutMs), {
  await new Promise(resolve => {
    const timer = timeoutMs >= 0 ? setTimeout(resolve, timeoutMs) : undefined;
    Module.snakeWake = () => {
      clearTimeout(timer);
      resolve();
    };
  });
  Module.snakeWake = undefined;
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

void waitInBrowser(double timeoutMs) {
  suspendUntilWoken(timeoutMs);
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
