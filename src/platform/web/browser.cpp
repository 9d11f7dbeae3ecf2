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

EM_JS(double, readPageClock, (), {
  return performance.timeOrigin + performance.now();
});

EM_JS(int, readNumLock, (), {
  return Module['snakeNumLock'] ? 1 : 0;
});

EM_JS(void, sizeCanvas, (int width, int height), {
  Module['canvas'].width = width;
  Module['canvas'].height = height;
});

// The canvas keeps one picture of its own size, of which each call changes the rows given and puts
// those that differ. Any change on a page costs the browser a whole new frame, whatever its size,
// so rows drawn again as they were (a tick whose snake stands) put nothing at all; rows that
// changed cost in proportion to their number, not the canvas's size.
EM_JS(void, putRows, (const void* pixels, int firstRow, int rowCount), {
  if (!Module.snakePicture) {
    const canvas = Module['canvas'];
    const context = canvas.getContext('2d');
    const image = context.createImageData(canvas.width, canvas.height);
    Module.snakePicture = {context, image, words: new Uint32Array(image.data.buffer)};
  }
  const picture = Module.snakePicture;
  const width = picture.image.width;
  const from = pixels >> 2;
  let firstChanged = -1;
  let lastChanged = -1;
  for (let i = firstRow * width; i < (firstRow + rowCount) * width; ++i) {
    if (picture.words[i] !== HEAPU32[from + i]) {
      picture.words[i] = HEAPU32[from + i];
      lastChanged = (i / width) | 0;
      if (firstChanged < 0) {
        firstChanged = lastChanged;
      }
    }
  }
  if (firstChanged >= 0) {
    picture.context.putImageData(picture.image, 0, 0, 0, firstChanged, width,
                                 lastChanged - firstChanged + 1);
  }
});

EM_JS(void, setTitle, (const char* caption), {
  document.title = UTF8ToString(caption);
});

EM_JS(void, callPageCaption, (const char* caption), {
  if (Module['snakeCaption']) {
    Module['snakeCaption'](UTF8ToString(caption));
  }
});
EM_JS(void, callPageOfferEscape, (int offered), {
  if (Module['snakeOfferEscape']) {
    Module['snakeOfferEscape'](offered !== 0);
  }
});

EM_JS(void, callPageEnded, (int status), {
  if (Module['snakeEnded']) {
    Module['snakeEnded'](status);
  }
});
EM_JS(void, callPageError, (const char* line), {
  if (Module['snakeError']) {
    Module['snakeError'](UTF8ToString(line));
  }
});
// clang-format on

double pageClockMs() {
  return readPageClock();
}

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

void prepareCanvas(int width, int height) {
  sizeCanvas(width, height);
}

void putRowsOnCanvas(const std::uint32_t* picture, int firstRow, int rowCount) {
  putRows(picture, firstRow, rowCount);
}

void setPageTitle(const std::string& caption) {
  setTitle(caption.c_str());
}

void showCaptionOnPage(const std::string& caption) {
  callPageCaption(caption.c_str());
}

void offerEscapeOnPage(bool offered) {
  callPageOfferEscape(offered ? 1 : 0);
}

void tellPageEnded(int status) {
  callPageEnded(status);
}

void tellPageError(const std::string& line) {
  callPageError(line.c_str());
}
