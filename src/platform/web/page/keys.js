'use strict';
// The keyboard in the page: the program reads the game's keys; the page keeps them from the
// browser and takes Alt+Enter for its full screen.

// A browser that offers a page no full screen of its elements (the WebKit of phones) leaves the
// page as it is.
function toggleFullScreen() {
  if (!document.documentElement.requestFullscreen) {
    return;
  }
  const done = document.fullscreenElement ? document.exitFullscreen()
                                          : document.documentElement.requestFullscreen();
  done.catch(() => {});  // refused: the page stays as it is
}

// The game's keys, and space, do nothing else in the page while the game runs. The program's key
// events do not tell NumLock, which decides whether keypad 8 is an arrow or a digit; the program
// reads it here, before its own listener hears of the key.
const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Numpad8', 'Numpad2',
                          'Numpad4', 'Numpad6', 'F1', 'Escape', 'Enter', 'NumpadEnter', 'Space']);
addEventListener('keydown', event => {
  if (!running) {
    return;
  }
  window.Module.snakeNumLock = event.getModifierState('NumLock');
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    event.preventDefault();
    if (!event.repeat) {
      toggleFullScreen();
    }
  } else if (gameKeys.has(event.code)) {
    event.preventDefault();
  }
});
