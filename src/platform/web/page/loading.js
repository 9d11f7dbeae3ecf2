'use strict';
// Loading the program, and the one line the page shows instead of the picture when it cannot go
// on. The page's scripts load in order, this one first: the others use what it defines here.
const canvas = document.getElementById('canvas');
const message = document.getElementById('message');
let running = true;
let lastError = '';
let started = false;

// Without scripts the loading line would never go: it shows once a script runs.
message.hidden = false;

// A time in milliseconds that whatever loads the page set in window.snakeSettings before, if it is
// one; else the page's own.
function settingMs(name, otherwise) {
  const value = (window.snakeSettings || {})[name];
  return Number.isFinite(value) && value > 0 ? value : otherwise;
}

// One line instead of the picture; with a button that loads the page, and so the game, anew.
function say(text, offerRestart) {
  running = false;
  // The program reads no more pads; unless the pads' script is the one that did not load.
  if (typeof endPadWatch === 'function') {
    endPadWatch();
  }
  canvas.hidden = true;
  message.classList.remove('loading');
  message.textContent = text;
  message.hidden = false;
  if (offerRestart) {
    const restart = document.createElement('button');
    restart.textContent = 'Neu starten';
    restart.addEventListener('click', () => location.reload());
    message.append(restart);
    // Only an element on show takes the focus; with it, Enter and Space press the button.
    restart.focus();
  }
}

// The game's own inputs beyond the keyboard; the program turns them into its keys. Nothing is
// sent before the program runs or after it ended.
function send(name, ...args) {
  if (running && started) {
    window.Module[name](...args);
  }
}

// A script of the page or the program that does not load is named, as the program's file is. One
// of the page's own fails while the page still loads, and the line waits until all are in.
let failedScript = '';
function sayScriptFailed() {
  say(`Das Spiel kann nicht starten: ${failedScript} lässt sich nicht laden.`, true);
}
addEventListener('error', event => {
  if (running && event.target instanceof HTMLScriptElement) {
    failedScript = new URL(event.target.src).pathname.split('/').pop();
    if (document.readyState !== 'loading') {
      sayScriptFailed();
    }
  }
}, true);

const programNotLoaded = 'Das Spiel kann nicht starten: snake.wasm lässt sich nicht laden.';

// The page fetches the program itself, as soon as this script runs (index.html has the browser
// fetch it earlier still), and compiles it while it streams in where the server names its type as
// WebAssembly's, else once it is in; meanwhile the runtime's script loads. A load that fails on
// the way (the network, or a page opened from a file, which the browser lets load scripts but
// fetch nothing) is told like a missing file instead of leaving the page blank, once the runtime
// asks for the program.
function compileProgram() {
  return fetch('snake.wasm').then(response => {
    if (!response.ok) {
      throw new Error(`${response.status} ${response.statusText}`);
    }
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();
    return WebAssembly.compileStreaming && type === 'application/wasm'
               ? WebAssembly.compileStreaming(response)
               : response.arrayBuffer().then(bytes => WebAssembly.compile(bytes));
  });
}
const programCompiled = typeof WebAssembly === 'object' ? compileProgram() : null;
if (programCompiled) {
  programCompiled.catch(() => {});  // told once the runtime asks for the program
}

function instantiateProgram(imports, receive) {
  programCompiled
    .then(module => WebAssembly.instantiate(module, imports).then(instance => [instance, module]))
    .then(([instance, module]) => receive(instance, module), failure => {
      console.error(`snake.wasm: ${failure}`);
      if (location.protocol === 'file:') {
        say('Das Spiel kann nicht starten: aus einer Datei geöffnet darf die Seite ' +
            'snake.wasm nicht laden; sie muss von einem Webserver kommen.', false);
      } else {
        say(programNotLoaded, true);
      }
    });
  return {};
}

function showBoard() {
  started = true;
  message.hidden = true;
  message.classList.remove('loading');
  canvas.hidden = false;
  // The touch controls show with the board, and the board's size depends on theirs.
  fit();
  keepForOffline();
}

// Once the program runs, the page has its files kept for the next visit, also without a network
// (service-worker.js). Where the browser keeps nothing for it (a page from a file, a frame whose
// site may store nothing) it plays as before, online.
function keepForOffline() {
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
}

// The program's module: the runtime reads its fields as it starts, the other scripts write theirs.
window.Module = {
  canvas: canvas,
  print: () => {},
  printErr: text => console.error(text),
  instantiateWasm: instantiateProgram,
  onRuntimeInitialized: showBoard,
  // Before the start what can fail is making the program run; the details are on the console.
  onAbort: () => say(started ? 'Das Spiel ist abgebrochen.' : programNotLoaded, true),
  snakeError: line => {
    lastError = line;
    console.error(line);
  },
  snakeEnded: status => say(status === 0 ? 'Das Spiel ist beendet.' : lastError, true),
  snakeReadPads: () => readPads(),
};

// The program starts once all of the page's scripts are in.
function startProgram() {
  if (failedScript) {
    sayScriptFailed();
    return;
  }
  if (typeof WebAssembly !== 'object') {
    say('Das Spiel kann nicht starten: dieser Browser kennt kein WebAssembly.', false);
    return;
  }
  const program = document.createElement('script');
  program.src = 'snake.js';
  document.body.append(program);
}
addEventListener('DOMContentLoaded', startProgram);
