'use strict';
// Touch, anywhere on the page: a finger moved about a cell of the board on screen (never less
// than 16 CSS pixels) is a swipe, sent at once, and the same finger moving on makes the next one;
// a touch of the board that never became a swipe is a tap. The page's buttons take their own.
const touches = new Map();
function swipeLength() {
  return Math.max(16, canvas.getBoundingClientRect().width / 50);
}
addEventListener('touchstart', event => {
  window.focus();  // in another site's page, the keys then come here too
  if (event.target.closest('button')) {
    return;
  }
  event.preventDefault();  // no zoom on a double tap, no mouse events made up after it
  for (const touch of event.changedTouches) {
    touches.set(touch.identifier, {x: touch.clientX, y: touch.clientY, swiped: false,
                                   onBoard: touch.target === canvas});
  }
}, {passive: false});
addEventListener('touchmove', event => {
  event.preventDefault();
  for (const touch of event.changedTouches) {
    const seen = touches.get(touch.identifier);
    if (!seen) {
      continue;
    }
    const dx = touch.clientX - seen.x;
    const dy = touch.clientY - seen.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) >= swipeLength()) {
      send('_snakeSwipe', dx, dy);
      Object.assign(seen, {x: touch.clientX, y: touch.clientY, swiped: true});
    }
  }
}, {passive: false});
function touchEnded(event, tapped) {
  for (const touch of event.changedTouches) {
    const seen = touches.get(touch.identifier);
    touches.delete(touch.identifier);
    if (tapped && seen && seen.onBoard && !seen.swiped) {
      send('_snakeTap');
    }
  }
}
addEventListener('touchend', event => touchEnded(event, true));
addEventListener('touchcancel', event => touchEnded(event, false));
addEventListener('contextmenu', event => event.preventDefault());

for (const [id, name] of [['pause-button', '_snakePauseButton'],
                          ['escape-button', '_snakeEscapeButton']]) {
  const button = document.getElementById(id);
  // Pressed, the button keeps no focus: Enter and Space stay the game's.
  button.addEventListener('mousedown', event => event.preventDefault());
  button.addEventListener('click', () => send(name));
}
