'use strict';
// Debian's Firefox for the page's tests, which speak WebDriver's classic commands (as Selenium
// sends them) while Debian ships no driver that turns those into Firefox's own protocol. This
// process starts Firefox through puppeteer-core, over WebDriver BiDi, and answers the commands the
// tests use, one JSON object a line on standard input and output:
//   in:  {"id": 1, "command": "findElement", "params": {...}}
//   out: {"id": 1, "value": ...} or {"id": 1, "error": "no such element", "message": "..."}
// Elements and windows are named by numbers of this process. Besides Selenium's commands, a few
// of the tests' own (addPreload, setViewport, ...) reach what Firefox offers beyond them.
//
// page_driver.py starts it: node tests/web/firefox_bridge.js, puppeteer-core on NODE_PATH.

const readline = require('node:readline');
const zlib = require('node:zlib');

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (missing) {
  process.stderr.write('puppeteer-core is not installed for the page\'s tests: tools/test.sh ' +
                       'web installs it (npm ci of tests/web/package.json) into ' +
                       'build-web/page-driver and names its node_modules in NODE_PATH ' +
                       `(${missing.message})\n`);
  process.exit(1);
}

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const FIREFOX = '/usr/bin/firefox-esr';

class CommandError extends Error {
  constructor(error, message) {
    super(message);
    this.error = error;
  }
}

let browser;
let page;  // the window commands go to
let frame;  // the frame scripts and finds go to, in page
const pages = new Map();  // window handle -> page
const elements = new Map();  // element id -> handle
let nextId = 1;
let logged = [];  // what the pages said, in Chromium's log format

function handleOf(page) {
  for (const [handle, known] of pages) {
    if (known === page) {
      return handle;
    }
  }
  const handle = String(nextId++);
  pages.set(handle, page);
  return handle;
}

function listen(newPage) {
  newPage.on('console', message => {
    const level = message.type() === 'error' ? 'SEVERE' : 'INFO';
    logged.push({level, message: message.text(), source: 'console-api'});
  });
  newPage.on('pageerror', error => {
    logged.push({level: 'SEVERE', message: `Uncaught ${error.message || error}`,
                  source: 'javascript'});
  });
  handleOf(newPage);
}

function element(reference) {
  const handle = elements.get(reference && reference[ELEMENT_KEY]);
  if (!handle) {
    throw new CommandError('no such element', 'an element this session never found');
  }
  return handle;
}

function reference(handle) {
  const id = String(nextId++);
  elements.set(id, handle);
  return {[ELEMENT_KEY]: id};
}

// Arguments as the page's script sees them: element references become the elements.
function argumentsFor(args) {
  return (args || []).map(arg => (arg && arg[ELEMENT_KEY] ? element(arg) : arg));
}

// A command that meets a document on its way out (a reload the page began itself) waits for the
// next one, as a WebDriver server does.
const NAVIGATING = /no such handle|no such frame|context was destroyed|detached/i;
async function afterNavigations(command) {
  const deadline = Date.now() + 10000;
  for (;;) {
    try {
      return await command();
    } catch (failure) {
      if (!NAVIGATING.test(String(failure.message)) || Date.now() > deadline) {
        throw failure;
      }
      await new Promise(resolve => setTimeout(resolve, 50));
    }
  }
}

async function run(script, args) {
  const values = argumentsFor(args);
  const result = await frame.evaluateHandle(
      (source, ...values) => new Function(source).apply(window, values), script,
      ...values).catch(failure => {
    const withElements = values.some(value => value && typeof value.asElement === 'function');
    if (/no such handle/i.test(failure.message) && withElements) {
      throw new CommandError('stale element reference', 'the element\'s document is gone');
    }
    throw failure;
  });
  if (result.asElement()) {
    return reference(result.asElement());
  }
  const value = await result.jsonValue();
  await result.dispose();
  return value === undefined ? null : value;
}

// An asynchronous script as WebDriver runs one: its last argument a function that it calls with
// its value, which the answer waits for, as long as a WebDriver server's default script timeout.
// The time is kept here, not by a timer in the page, whose timers some tests count.
const SCRIPT_TIMEOUT_MS = 30000;
async function runAsync(script, args) {
  const values = argumentsFor(args);
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new CommandError(
        'script timeout', 'the script did not call back in time')), SCRIPT_TIMEOUT_MS);
  });
  const answered = frame.evaluate(
      (source, ...values) => new Promise(resolve => new Function(source).apply(window,
                                                                           [...values, resolve])),
      script, ...values);
  try {
    const value = await Promise.race([answered, late]);
    return value === undefined ? null : value;
  } finally {
    clearTimeout(timer);
  }
}

// Selenium's way of naming elements, as a selector for querySelectorAll.
function selector({using, value}) {
  switch (using) {
    case 'css selector':
      return value;
    case 'tag name':
      return value;
    default:
      throw new CommandError('invalid argument', `no finding by ${using} here`);
  }
}

async function find(root, params, all) {
  const found = await root.$$(selector(params));
  if (all) {
    return found.map(reference);
  }
  if (found.length === 0) {
    throw new CommandError('no such element', `nothing matches ${params.value}`);
  }
  return reference(found[0]);
}

// An element's origin in an action names the element as BiDi does.
async function bidiActions(actions) {
  for (const source of actions) {
    for (const action of source.actions) {
      if (action.origin && action.origin[ELEMENT_KEY]) {
        const remote = element(action.origin).remoteValue();
        action.origin = {type: 'element', element: {sharedId: remote.sharedId}};
      }
    }
  }
  return actions;
}

// Firefox paints an element at whole device pixels, its edges rounded to the nearest, while it
// cuts a screenshot's clip at edges of its own, which can be a device pixel off and would cut each
// picture pixel of a scaled canvas across. So the element's picture is cut here from one of the
// whole window, at the device pixels it was painted on.
async function elementPicture(handle) {
  const box = await handle.evaluate(node => {
    const r = node.getBoundingClientRect();
    const ratio = devicePixelRatio;
    return [r.left, r.top, r.right, r.bottom].map(edge => Math.round(edge * ratio));
  });
  const whole = await page.mainFrame().browsingContext.captureScreenshot({origin: 'viewport'});
  return cropPng(Buffer.from(whole, 'base64'), box).toString('base64');
}

// The part [left, top, right, bottom) of an 8-bit RGB or RGBA PNG, as an RGBA PNG.
function cropPng(png, [left, top, right, bottom]) {
  let width = 0;
  let channels = 4;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      channels = body[9] === 6 ? 4 : 3;
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < bottom; ++y) {
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    unfilter(raw[y * (stride + 1)], line, previous, channels);
    if (y >= top) {
      const row = Buffer.alloc(1 + (right - left) * 4);
      for (let x = left; x < right; ++x) {
        line.copy(row, 1 + (x - left) * 4, x * channels, x * channels + 3);
        row[4 + (x - left) * 4] = 255;
      }
      out.push(row);
    }
    previous = line;
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(right - left, 0);
  header.writeUInt32BE(bottom - top, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([png.subarray(0, 8), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(Buffer.concat(out))),
                        chunk('IEND', Buffer.alloc(0))]);
}

function unfilter(kind, line, previous, channels) {
  for (let i = 0; i < line.length; ++i) {
    const left = i >= channels ? line[i - channels] : 0;
    const up = previous[i];
    const corner = i >= channels ? previous[i - channels] : 0;
    if (kind === 1) {
      line[i] += left;
    } else if (kind === 2) {
      line[i] += up;
    } else if (kind === 3) {
      line[i] += (left + up) >> 1;
    } else if (kind === 4) {
      const p = left + up - corner;
      const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
      line[i] += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
    }
  }
}

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) {
    c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function chunk(kind, body) {
  const typed = Buffer.concat([Buffer.from(kind, 'latin1'), body]);
  let crc = 0xFFFFFFFF;
  for (const byte of typed) {
    crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  }
  const length = Buffer.alloc(4);
  length.writeUInt32BE(body.length);
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE((crc ^ 0xFFFFFFFF) >>> 0);
  return Buffer.concat([length, typed, sum]);
}

async function launch(profile, phone) {
  const prefs = {
    // The window's own focus, as a player's window has it, which the page's line for an embedded
    // page and its full screen depend on.
    'focusmanager.testmode': false,
    'browser.tabs.warnOnClose': false,
    'fullscreen.transition-duration.enter': '0 0',
    'fullscreen.transition-duration.leave': '0 0',
  };
  if (phone) {
    // A phone's screen: fingers are its pointer, and touch events reach pages.
    Object.assign(prefs, {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
                          'dom.w3c_touch_events.enabled': 1});
  }
  // On a display: headless, Firefox's window never has the focus. A first page other than a blank
  // one, whose focus Firefox gives to its address bar instead of the page.
  browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: false, userDataDir: profile,
    extraPrefsFirefox: prefs, args: ['--width=900', '--height=1000', 'data:text/html,'],
    defaultViewport: null,
  });
  page = (await browser.pages())[0];
  frame = page.mainFrame();
  listen(page);
  browser.on('targetcreated', async target => {
    const created = await target.page();
    if (created) {
      listen(created);
    }
  });
  return {sessionId: 'firefox', capabilities: {browserName: 'firefox',
                                               browserVersion: await browser.version()}};
}

const commands = {
  newSession: ({profile, phone}) => launch(profile, phone),
  quit: async () => {
    await browser.close();
    setImmediate(() => process.exit(0));
    return null;
  },
  get: async ({url}) => {
    await page.goto(url, {waitUntil: 'load'});
    frame = page.mainFrame();
    return null;
  },
  getTitle: () => page.title(),
  w3cExecuteScript: ({script, args}) => afterNavigations(() => run(script, args)),
  w3cExecuteScriptAsync: ({script, args}) => afterNavigations(() => runAsync(script, args)),
  findElement: params => afterNavigations(() => find(frame, params, false)),
  findElements: params => afterNavigations(() => find(frame, params, true)),
  findChildElement: params => find(element({[ELEMENT_KEY]: params.id}), params, false),
  findChildElements: params => find(element({[ELEMENT_KEY]: params.id}), params, true),
  getElementText: ({id}) =>
    element({[ELEMENT_KEY]: id}).evaluate(node => node.innerText.trim()),
  getElementRect: ({id}) => element({[ELEMENT_KEY]: id}).evaluate(node => {
    const r = node.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  }),
  clickElement: async ({id}) => {
    await element({[ELEMENT_KEY]: id}).click();
    return null;
  },
  screenshot: () => page.mainFrame().browsingContext.captureScreenshot({origin: 'viewport'}),
  elementScreenshot: ({id}) => elementPicture(element({[ELEMENT_KEY]: id})),
  // Actions go to the window's viewport, whichever frame the finds go to.
  actions: async ({actions}) => {
    await page.mainFrame().browsingContext.performActions(await bidiActions(actions));
    return null;
  },
  switchToFrame: async ({id}) => {
    frame = id === null ? page.mainFrame() : await element(id).contentFrame();
    return null;
  },
  w3cGetCurrentWindowHandle: () => handleOf(page),
  newWindow: async () => ({handle: handleOf(await browser.newPage()), type: 'tab'}),
  switchToWindow: async ({handle}) => {
    page = pages.get(handle);
    await page.bringToFront();
    frame = page.mainFrame();
    return null;
  },
  close: async () => {
    const closed = page;
    pages.delete(handleOf(closed));
    await closed.close();
    return [...pages.keys()];
  },
  getLog: () => {
    const entries = logged;
    logged = [];
    return entries;
  },
  // The tests' own.
  addPreload: async ({source}) => (await page.evaluateOnNewDocument(source)).identifier,
  removePreload: async ({identifier}) => {
    await page.removeScriptToEvaluateOnNewDocument(identifier);
    return null;
  },
  setViewport: async viewport => {
    await page.setViewport(viewport);
    return null;
  },
  clearViewport: async () => {
    await frame.browsingContext.setViewport({viewport: null, devicePixelRatio: null});
    return null;
  },
};

async function answer(line) {
  const {id, command, params} = JSON.parse(line);
  try {
    if (!commands[command]) {
      throw new CommandError('unknown command', `${command} is not a command of this bridge`);
    }
    return {id, value: await commands[command](params || {})};
  } catch (failure) {
    const stale = /no such handle/i.test(failure.message) && 'stale element reference';
    return {id, error: failure.error || stale || 'unknown error', message: String(failure.message)};
  }
}

// One command at a time, in the order sent.
let queue = Promise.resolve();
readline.createInterface({input: process.stdin}).on('line', line => {
  queue = queue.then(async () => process.stdout.write(JSON.stringify(await answer(line)) + '\n'));
});
process.stdin.on('end', async () => {
  await queue;
  if (browser) {
    await browser.close().catch(() => {});
  }
  process.exit(0);
});
