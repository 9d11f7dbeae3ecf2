'use strict';
// The page's own lines and buttons beside the board: the caption, which a phone's browser shows
// nowhere else; the Esc button, offered as the program says; and on a touch screen a button for
// the full screen, where the browser has one to give.
const captionLine = document.getElementById('caption');
const escapeButton = document.getElementById('escape-button');
Object.assign(window.Module, {
  snakeCaption: text => {
    captionLine.textContent = text;
  },
  snakeOfferEscape: offered => escapeButton.classList.toggle('withheld', !offered),
});

const fullScreenButton = document.getElementById('fullscreen-button');
if (document.fullscreenEnabled) {
  fullScreenButton.hidden = false;
  fullScreenButton.addEventListener('mousedown', event => event.preventDefault());
  fullScreenButton.addEventListener('click', () => toggleFullScreen());
  document.addEventListener('fullscreenchange', () => {
    fullScreenButton.setAttribute('aria-pressed', String(document.fullscreenElement !== null));
  });
}
