'use strict';
// The board's size on the page: sharp pixels at any density, and room for a finger's controls.

// A phone or tablet: a finger is its pointer.
const touchScreen = matchMedia('(pointer: coarse)').matches;
document.body.classList.toggle('touch', touchScreen);
const controls = document.getElementById('controls');

// The whole board, its walls included, always in the window beside the page's other lines.
// Every picture pixel a sharp square of a whole factor of device pixels where one fits, also on
// screens whose pixels are not the page's; in less room than its own 400 pixels, the board is
// reduced smoothly instead of cut.
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const size = touchScreen ? touchBoardSize(ratio) : wholeFactorSize(roomBesideControls(), ratio);
  canvas.style.width = canvas.style.height = size + 'px';
  canvas.classList.toggle('reduced', size * ratio < 400);
}

const gap = 16;  // between the board and the controls, as page.css has it

// The side of the largest square the board may take beside (or, upright, below) the controls.
function roomBesideControls() {
  return innerHeight >= innerWidth || !touchScreen
             ? Math.min(innerWidth, innerHeight - controls.offsetHeight - gap)
             : Math.min(innerHeight, innerWidth - controls.offsetWidth - gap);
}

// The largest whole factor of device pixels that fits in room; else the board reduced to the
// room, and its frame's line with it.
function wholeFactorSize(room, ratio) {
  const factor = Math.floor(room * ratio / 400);
  return factor >= 1 ? factor * 400 / ratio : Math.max(0, room - 2);
}

// On a touch screen the board is to be played with a finger: it takes 85 % of the screen's short
// side, beside the controls. A whole factor of device pixels where that reaches so far; else a
// whole number of device pixels, still scaled without smoothing, so that the pixels stay sharp
// though not all of one width.
function touchBoardSize(ratio) {
  const room = roomBesideControls();
  const wanted = Math.min(room, 0.85 * Math.min(innerWidth, innerHeight));
  const whole = wholeFactorSize(room, ratio);
  return whole >= wanted ? whole : Math.floor(wanted * ratio) / ratio;
}
addEventListener('resize', fit);
// A new ratio without a resize (the window moved to a screen of another density) refits too. The
// query matches the ratio of its time only, so each change sets up the watch for the next.
function followPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
    fit();
    followPixelRatio();
  }, {once: true});
}
fit();
followPixelRatio();

// In another site's page the browser gives this page the keys only once it was clicked; until
// then a line over the board says so.
const focusLine = document.getElementById('focus-line');
function showWhetherKeysArrive() {
  focusLine.hidden = window.top === window || document.hasFocus();
}
addEventListener('focus', showWhetherKeysArrive);
addEventListener('blur', showWhetherKeysArrive);
showWhetherKeysArrive();
