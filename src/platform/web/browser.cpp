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
  return Module.snakeNumLock ? 1 : 0;
});

// The canvas keeps one picture of its own size, of which each call changes the rows given and puts
// those that differ. Any change on a page costs the browser a whole new frame, whatever its size,
// so rows drawn again as they were (a tick whose snake stands) put nothing at all; rows that
// changed cost in proportion to their number, not the canvas's size.
EM_JS(void, putRows, (const void* pixels, int pitch, int firstRow, int rowCount), {
  if (!Module.snakePicture) {
    const context = Module.canvas.getContext('2d');
    const image = context.createImageData(Module.canvas.width, Module.canvas.height);
    Module.snakePicture = {context, image, words: new Uint32Array(image.data.buffer)};
  }
  const picture = Module.snakePicture;
  const width = picture.image.width;
  let firstChanged = -1;
  let lastChanged = -1;
  for (let row = firstRow; row < firstRow + rowCount; ++row) {
    const from = (pixels + row * pitch) >> 2;
    const to = row * width;
    for (let x = 0; x < width; ++x) {
      const pixel = (HEAPU32[from + x] | 0xFF000000) >>> 0;  // opaque
      if (picture.words[to + x] !== pixel) {
        picture.words[to + x] = pixel;
        lastChanged = row;
        if (firstChanged < 0) {
          firstChanged = row;
        }
      }
    }
  }
  if (firstChanged >= 0) {
    picture.context.putImageData(picture.image, 0, 0, 0, firstChanged, width,
                                 lastChanged - firstChanged + 1);
  }
});

EM_JS(void, callPageCaption, (const char* caption), {
  if (Module.snakeCaption) {
    Module.snakeCaption(UTF8ToString(caption));
  }
});
EM_JS(void, callPageOfferEscape, (int offered), {
  if (Module.snakeOfferEscape) {
    Module.snakeOfferEscape(offered !== 0);
  }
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

void putRowsOnCanvas(const void* pixels, int pitch, int firstRow, int rowCount) {
  putRows(pixels, pitch, firstRow, rowCount);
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
