'use strict';
// Debian's Firefox for the page's tests, which speak WebDriver's classic commands (as Selenium
// sends them) while Debian ships no driver that turns those into Firefox's own protocol. This
// process starts Firefox through puppeteer-core, over WebDriver BiDi, and answers the commands the
// tests use, one JSON object a line on standard input and output:
//   in:  {"id": 1, "command": "findElement", "params": {...}}
//   out: {"id": 1, "value": ...} or {"id": 1, "error": "no such element", "message": "..."}
// Elements and windows are named by numbers of this process. Besides Selenium's commands, a few
// of the tests' own (addPreload, setViewport, touch, ...) reach what Firefox offers beyond them.
//
// page_driver.py starts it: node tests/web/firefox_bridge.js, puppeteer-core on NODE_PATH.

const readline = require('node:readline');

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (missing) {
  process.stderr.write('puppeteer-core is not installed for the page\'s tests: tools/test.sh web ' +
                       'installs it (npm ci of tests/web/package.json) into build-web/page-driver ' +
                       `and names its node_modules in NODE_PATH (${missing.message})\n`);
  process.exit(1);
}

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const FIREFOX = process.env.SNAKE_FIREFOX || '/usr/bin/firefox-esr';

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
  const result = await frame.evaluateHandle(
      (source, ...values) => new Function(source).apply(window, values), script,
      ...argumentsFor(args));
  if (result.asElement()) {
    return reference(result.asElement());
  }
  const value = await result.jsonValue();
  await result.dispose();
  return value === undefined ? null : value;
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

async function launch(profile, phone, scripts) {
  const prefs = {'focusmanager.testmode': false, 'browser.tabs.warnOnClose': false, 'fullscreen.transition-duration.enter': '0 0',
                 'fullscreen.transition-duration.leave': '0 0'};
  if (!scripts) {
    prefs['javascript.enabled'] = false;
  }
  if (phone) {
    // A phone's screen: fingers are its pointer, and touch events reach pages.
    Object.assign(prefs, {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
                          'dom.w3c_touch_events.enabled': 1});
  }
  browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: false, userDataDir: profile,
    extraPrefsFirefox: prefs, args: ['--width=900', '--height=1000', 'data:text/html,'], defaultViewport: null,
  });
  page = (await browser.pages())[0];
  await page.bringToFront();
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
  newSession: ({profile, phone, scripts}) => launch(profile, phone, scripts),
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
  elementScreenshot: ({id}) => element({[ELEMENT_KEY]: id}).screenshot({encoding: 'base64'}),
  actions: async ({actions}) => {
    await frame.browsingContext.performActions(await bidiActions(actions));
    return null;
  },
  clearActionState: async () => {
    await frame.browsingContext.releaseActions();
    return null;
  },
  switchToFrame: async ({id}) => {
    frame = id === null ? page.mainFrame() : await element(id).contentFrame();
    return null;
  },
  switchToParentFrame: () => {
    frame = frame.parentFrame() || frame;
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
    return {id, error: failure.error || 'unknown error', message: String(failure.message)};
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
