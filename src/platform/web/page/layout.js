'use strict';
// The board's size on the page: sharp pixels at any density, and room for a finger's controls.

// A phone or tablet: a finger is its pointer.
const touchScreen = matchMedia('(pointer: coarse)').matches;
document.body.classList.toggle('touch', touchScreen);
const controls = document.getElementById('controls');

// The largest whole factor of device pixels that fits, so that every picture pixel stays a sharp
// square also on screens whose pixels are not the page's.
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const size = touchScreen ? touchBoardSize(ratio)
                           : 400 * Math.max(1, Math.floor(Math.min(innerWidth, innerHeight) *
                                                          ratio / 400)) / ratio;
  canvas.style.width = canvas.style.height = size + 'px';
}

// On a touch screen the board is to be played with a finger: it takes 85 % of the screen's short
// side, beside the controls. A whole factor of device pixels where that reaches so far; else a
// whole number of device pixels, still scaled without smoothing, so that the pixels stay sharp
// though not all of one width.
function touchBoardSize(ratio) {
  const short = Math.min(innerWidth, innerHeight);
  const gap = 16;
  const room = Math.min(short, innerHeight >= innerWidth
                                   ? innerHeight - controls.offsetHeight - gap
                                   : innerWidth - controls.offsetWidth - gap);
  const wanted = Math.min(room, 0.85 * short);
  const whole = Math.floor(room * ratio / 400) * 400 / ratio;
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
