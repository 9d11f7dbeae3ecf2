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

// The canvas keeps one picture of its own size, of which each call changes and puts the rows given:
// the browser's cost follows the rows changed, not the canvas's size.
EM_JS(void, putRows, (const void* pixels, int pitch, int firstRow, int rowCount), {
  if (!Module.snakePicture) {
    const context = Module.canvas.getContext('2d');
    const image = context.createImageData(Module.canvas.width, Module.canvas.height);
    Module.snakePicture = {context, image, words: new Uint32Array(image.data.buffer)};
  }
  const picture = Module.snakePicture;
  const width = picture.image.width;
  for (let row = firstRow; row < firstRow + rowCount; ++row) {
    const from = (pixels + row * pitch) >> 2;
    const to = row * width;
    for (let x = 0; x < width; ++x) {
      picture.words[to + x] = HEAPU32[from + x] | 0xFF000000;  // opaque
    }
  }
  picture.context.putImageData(picture.image, 0, 0, 0, firstRow, width, rowCount);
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

void putRowsOnCanvas(const void* pixels, int pitch, int firstRow, int rowCount) {
  putRows(pixels, pitch, firstRow, rowCount);
}

void tellPageEnded(int status) {
  callPageEnded(status);
}

void tellPageError(const std::string& line) {
  callPageError(line.c_str());
}
