// The web app as a school's website serves it: the folder that make web
// builds, from a static HTTP server on this machine, in a real browser. In
// Chromium it is installable (the browser reports no installability error);
// after one visit it opens and runs the whole dialogue with the server gone,
// in Chromium, Firefox ESR and WebKit; and a second version served replaces
// the first at the next visit, with nothing of the old one kept. The server
// "gone" drops every connection, as a network that is not there. Each step
// waits for what the page shows or what its service worker has kept.
//   SOMMA_SITE=/path/to/site SOMMA_BROWSER=chromium|firefox|webkit node --test site_test.mjs
//   (WebKit under an X server: xvfb-run -a node --test site_test.mjs)
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import puppeteer from 'puppeteer-core';
import {webKitSession} from './webdriver.mjs';

const site = process.env.SOMMA_SITE;
const browserName = process.env.SOMMA_BROWSER || 'chromium';
const patience = 20000;  // only a guard against a test that would hang

// ---- the server ----

const TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png',
               '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json'};
let root = site;  // the folder served
let gone = false;  // no connection is answered
const server = createServer((request, response) => {
  if (gone) {
    request.socket.destroy();
    return;
  }
  const name = new URL(request.url, 'http://server').pathname.slice(1) || 'index.html';
  let contents;
  try {
    contents = /^[\w.-]+$/.test(name) ? readFileSync(join(root, name)) : null;
  } catch {
    contents = null;
  }
  if (contents === null) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {'content-type': TYPES[extname(name)] ?? 'application/octet-stream',
                           'cache-control': 'no-cache'}).end(contents);
});
let address;

// ---- the browser, whichever it is: a script run in the page, keys typed ----

let browser;
let page;
let webKit;

// Runs `body`, the body of an async function, in the page; its value.
function inPage(body) {
  if (webKit) {
    return webKit.inSession('POST', '/execute/async', {args: [], script: `const done = arguments[0];
      (async () => { ${body} })().then(done, (error) => done({failed: String(error)}));`});
  }
  return page.evaluate(`(async () => { ${body} })()`);
}

// Waits until `condition`, an expression that may await, holds in the page,
// asked again at each frame.
async function until(condition, what) {
  const body = `for (;;) {
    try { if (await (async () => (${condition}))()) return true; } catch {}
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }`;
  let timer;
  const guard = new Promise((resolve, reject) => { timer = setTimeout(() => reject(new Error(`${what} never came`)), patience); });
  try {
    await Promise.race([inPage(body), guard]);
  } finally {
    clearTimeout(timer);
  }
}

async function visit() {
  if (webKit) await webKit.inSession('POST', '/url', {url: address});
  else await page.goto(address);
}

async function typeLine(text) {
  if (webKit) {
    const keys = [...text, '\uE007'].flatMap((value) => [{type: 'keyDown', value}, {type: 'keyUp', value}]);
    await webKit.inSession('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions: keys}]});
  } else {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  }
}

// The page's dialogue, from the prompt to the sum.
async function theDialogueRuns() {
  await until("document.body.dataset.mode === 'line'", 'the prompt');
  await typeLine('2 4 3 9 5 10');
  await until("document.querySelector('.xterm-rows').textContent.includes('8 / 6')", 'the sum');
}

// The names of the caches that the service worker keeps, once it controls the page.
async function keptVersions() {
  await until('navigator.serviceWorker.controller !== null', 'the service worker in control');
  return inPage('return (await caches.keys()).sort();');
}

before(async () => {
  assert.ok(site, 'SOMMA_SITE names the folder to serve');
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
  if (browserName === 'webkit') {
    webKit = await webKitSession();
    await webKit.inSession('POST', '/timeouts', {script: patience});
    return;
  }
  browser = await (browserName === 'firefox'
    ? puppeteer.launch({product: 'firefox', protocol: 'webDriverBiDi', headless: true,
                        executablePath: process.env.SOMMA_FIREFOX || '/usr/bin/firefox-esr'})
    : puppeteer.launch({executablePath: process.env.SOMMA_CHROMIUM || '/usr/bin/chromium', headless: true,
                        args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []}));
  page = await browser.newPage();
});

after(async () => {
  await webKit?.end();
  await browser?.close();
  server.closeAllConnections();
  server.close();
});

const version = () => readFileSync(join(root, 'sw.js'), 'utf8').match(/const VERSION = '([^']+)'/)[1];

test('installable, as the browser itself judges it', {skip: browserName !== 'chromium' && 'asked of Chromium'},
     async () => {
  await visit();
  await keptVersions();
  const client = await page.createCDPSession();
  try {
    const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await client.detach();
  }
});

test('after one visit it opens and runs the whole dialogue without the network', async () => {
  gone = false;
  await visit();
  assert.deepEqual(await keptVersions(), [version()]);
  gone = true;
  try {
    await visit();
    await theDialogueRuns();
  } finally {
    gone = false;
  }
});

test('a second version served replaces the first at the next visit, nothing of the old one kept', async () => {
  await visit();
  const first = await keptVersions();
  // The second version: the page marked, and the worker's version another.
  const second = mkdtempSync(join(tmpdir(), 'somma-site-'));
  try {
    cpSync(site, second, {recursive: true});
    const index = join(second, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<head>', '<head><meta name="somma-test" content="2">'));
    const worker = join(second, 'sw.js');
    writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = '[^']+'/, "const VERSION = 'second'"));
    root = second;
    await visit();
    await until("document.querySelector('meta[name=somma-test]') !== null", 'the second version');
    await until("(await caches.keys()).join() === 'second'", 'the second version kept alone');
    assert.notDeepEqual(first, ['second']);
    gone = true;
    await visit();
    await until("document.querySelector('meta[name=somma-test]') !== null", 'the second version, offline');
    await theDialogueRuns();
  } finally {
    gone = false;
    root = site;
    rmSync(second, {recursive: true, force: true});
  }
});
