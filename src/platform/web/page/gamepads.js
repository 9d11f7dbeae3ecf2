'use strict';
// Gamepads in the browser's standard layout. A browser tells of a pad's arrival but not of its
// buttons: the program reads the pads in each of its pauses and waits (snakeReadPads), and while
// one is connected the page reads them every 100 ms besides, for the menu's wait, which lasts
// until a key comes. A press is sent as it begins, the left stick whenever it moved.
//
// Asking costs: once a page has asked for gamepads, the browser polls its devices many times a
// second until the page's last gamepad listener is removed, whether a pad is there or not (about
// 2 % of a core, more than all else an idle page does). So the page asks while a pad is
// connected, and otherwise only while somebody seems to be at it: for 30 s after it opened or
// was shown again, and after each key, click, touch or mouse move.
const padWatchMs = 30000;
const pads = new Map();
let watchingPads = false;
let lastPresence = 0;
function readPads() {
  if (!watchingPads) {
    return false;
  }
  const connected = Array.from(navigator.getGamepads ? navigator.getGamepads() : [])
                         .filter(pad => pad && pad.connected);
  for (const index of pads.keys()) {
    if (!connected.some(pad => pad.index === index)) {
      pads.delete(index);
      send('_snakeGamepadStick', index, 0, 0);
    }
  }
  for (const pad of connected) {
    const seen = pads.get(pad.index) || {pressed: [], x: 0, y: 0};
    pads.set(pad.index, seen);
    pad.buttons.forEach((button, i) => {
      if (button.pressed && !seen.pressed[i]) {
        send('_snakeGamepadButton', i);
      }
      seen.pressed[i] = button.pressed;
    });
    const [x = 0, y = 0] = pad.axes;
    if (x !== seen.x || y !== seen.y) {
      send('_snakeGamepadStick', pad.index, x, y);
      Object.assign(seen, {x, y});
    }
  }
  return connected.length > 0;
}
let readingPads = false;
function keepReadingPads() {
  readingPads = readPads() && running;
  if (readingPads) {
    setTimeout(keepReadingPads, 100);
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
  watchingPads = false;
  removeEventListener('gamepadconnected', padConnected);
}
for (const name of ['keydown', 'pointerdown', 'pointermove', 'touchstart', 'wheel', 'focus']) {
  addEventListener(name, watchForPads, {passive: true});
}
document.addEventListener('visibilitychange', watchForPads);
watchForPads();
