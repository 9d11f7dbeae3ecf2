'use strict';
// Touch, anywhere on the page, goes to the program as it comes, each finger with where the board
// stands; the program tells taps from swipes. The page's buttons take their own.
function sendTouches(name, event) {
  const board = canvas.getBoundingClientRect();
  for (const touch of event.changedTouches) {
    send(name, touch.identifier, touch.clientX, touch.clientY, board.left, board.top, board.width,
         board.height);
  }
}
function sendLifts(name, event) {
  for (const touch of event.changedTouches) {
    send(name, touch.identifier);
  }
}
addEventListener('touchstart', event => {
  window.focus();  // in another site's page, the keys then come here too
  if (event.target.closest('button')) {
    return;
  }
  event.preventDefault();  // no zoom on a double tap, no mouse events made up after it
  sendTouches('_snakeTouchStart', event);
}, {passive: false});
addEventListener('touchmove', event => {
  event.preventDefault();
  sendTouches('_snakeTouchMove', event);
}, {passive: false});
addEventListener('touchend', event => sendLifts('_snakeTouchEnd', event));
addEventListener('touchcancel', event => sendLifts('_snakeTouchCancel', event));
addEventListener('contextmenu', event => event.preventDefault());

for (const [id, name] of [['pause-button', '_snakePauseButton'],
                          ['escape-button', '_snakeEscapeButton']]) {
  const button = document.getElementById(id);
  // Pressed, the button keeps no focus: Enter and Space stay the game's.
  button.addEventListener('mousedown', event => event.preventDefault());
  button.addEventListener('click', () => send(name));
}
