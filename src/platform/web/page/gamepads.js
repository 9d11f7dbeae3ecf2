'use strict';
// Gamepads. A browser tells of a pad's arrival but not of its buttons: the program reads the pads
// in each of its pauses and waits (snakeReadPads), and while one is connected the page reads them
// every padReadMs besides, so that a quick tap of a button (a few tens of milliseconds) is seen
// whatever the game does, also in the menu's wait, which lasts until a key comes. That is more
// often than Chromium samples its devices (every 16 ms), so it misses nothing the browser saw; a
// read at each of the browser's frames would miss some, and cost more than twice as much: the
// browser then makes every frame for the page. A page without a pad connected reads none that way.
//
// Asking costs: once a page has asked for gamepads, the browser polls its devices many times a
// second until the page's last gamepad listener is removed, whether a pad is there or not (about
// 2 % of a core, more than all else an idle page does). So the page asks while a pad is
// connected, and otherwise only while somebody seems to be at it: for 30 s after it opened or
// was shown again, and after each key, click, touch or mouse move. Whatever loads the page may give
// that time beforehand as window.snakeSettings.padWatchMs.
const padWatchMs = settingMs('padWatchMs', 30000);
const padReadMs = 10;
let watchingPads = false;
let lastPresence = 0;
// Each pad goes to the program as it stands, which tells presses from held buttons and reads the
// stick; true while one is connected.
function readPads() {
  if (!watchingPads) {
    return false;
  }
  const connected = Array.from(navigator.getGamepads ? navigator.getGamepads() : [])
                         .filter(pad => pad && pad.connected);
  for (const pad of connected) {
    const [x = 0, y = 0] = pad.axes;
    send('_snakeGamepad', pad.index, pad.mapping === 'standard', pressedButtons(pad), x, y);
  }
  send('_snakeGamepadsRead');
  return connected.length > 0;
}
// Bit i for button i, of the first 32.
function pressedButtons(pad) {
  return Array.from(pad.buttons).reduce(
      (bits, button, i) => (i < 32 && button && button.pressed ? bits | 1 << i : bits), 0);
}
let readingPads = false;
function keepReadingPads() {
  readingPads = readPads() && running;
  if (readingPads) {
    setTimeout(keepReadingPads, padReadMs);
  }
}
function padConnected() {
  readingPads || keepReadingPads();
}
function watchForPads() {
  lastPresence = performance.now();
  if (!watchingPads && running && document.visibilityState === 'visible') {
    watchingPads = true;
    addEventListener('gamepadconnected', padConnected);
    keepReadingPads();
    setTimeout(endWatchUnlessPresent, padWatchMs);
  }
}
// Ends the watch once nobody was seen for its time and no pad is connected; removing the last
// listener is what lets the browser stop polling.
function endWatchUnlessPresent() {
  const left = lastPresence + padWatchMs - performance.now();
  if (running && (left > 0 || readingPads)) {
    setTimeout(endWatchUnlessPresent, Math.max(left, padWatchMs / 10));
  } else {
    endPadWatch();
  }
}
function endPadWatch() {
  if (watchingPads) {
    watchingPads = false;
    removeEventListener('gamepadconnected', padConnected);
  }
}
for (const name of ['keydown', 'pointerdown', 'pointermove', 'touchstart', 'wheel', 'focus']) {
  addEventListener(name, watchForPads, {passive: true});
}
document.addEventListener('visibilitychange', watchForPads);
watchForPads();
