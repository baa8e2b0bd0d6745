// The web app as a school's website serves it: the folder that make web
// builds, from a static HTTP server on this machine that answers as the
// ordinary ones do (each file with its Last-Modified, dated in the past, and
// no Cache-Control, so that a browser may take a file it has as fresh), in a
// real browser. In Chromium it is installable (the browser reports no
// installability error), and its icons are what the manifest says; after one
// visit it opens and runs the whole dialogue with the server gone, in
// Chromium, Firefox ESR and WebKit; a new version put up is what the next
// visit runs, online and then offline, with nothing of the old one kept; and
// the app keeps to its own caches: another app's on the site, and another
// copy's in another folder, stay. The server "gone" drops every connection,
// as a network that is not there. Each step waits for what the page shows or
// what its service worker has kept.
//   SOMMA_SITE=/path/to/site SOMMA_PAGE=/path/to/page.html \
//   SOMMA_BROWSER=chromium|firefox|webkit node --test site_test.mjs
//   (WebKit under an X server: xvfb-run -a node --test site_test.mjs)
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import puppeteer from 'puppeteer-core';
import {writeSite} from './site.mjs';
import {webKitSession} from './webdriver.mjs';

const site = process.env.SOMMA_SITE;
const browserName = process.env.SOMMA_BROWSER || 'chromium';
const patience = 20000;  // only a guard against a test that would hang
const DAY = 24 * 60 * 60;

// ---- the server ----

// What the server serves: a folder of the tests' own, with the app at its
// top and in the folders that a test puts it in, each file dated as it was
// put up.
const served = mkdtempSync(join(tmpdir(), 'somma-served-'));

// Puts up `from`, a folder of the web app, at `folder` of the site ('' its
// top), every file dated `daysAgo` days before now.
function putUp(from, folder = '', daysAgo = 30) {
  const to = join(served, folder);
  cpSync(from, to, {recursive: true});
  const date = Date.now() / 1000 - daysAgo * DAY;
  for (const name of ['index.html', 'sw.js', 'manifest.webmanifest']) utimesSync(join(to, name), date, date);
}

// Another version of the app, built from the page with something of its own
// in it: where it is seen, the page is that version.
function anotherVersion(mark) {
  const folder = mkdtempSync(join(tmpdir(), 'somma-site-'));
  const page = readFileSync(process.env.SOMMA_PAGE, 'utf8');
  writeSite(page.replace('<head>', `<head><meta name="somma-test" content="${mark}">`), folder);
  return folder;
}

const TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png',
               '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json'};
let gone = false;  // no connection is answered
const server = createServer((request, response) => {
  if (gone) {
    request.socket.destroy();
    return;
  }
  let path = new URL(request.url, 'http://server').pathname.slice(1);
  if (path === '' || path.endsWith('/')) path += 'index.html';
  const file = path.split('/').every((part) => /^[\w][\w.-]*$/.test(part)) ? join(served, path) : null;
  let modified;
  try {
    modified = file && statSync(file).mtime;
  } catch {
    modified = null;
  }
  if (!modified) {
    response.writeHead(404).end();
    return;
  }
  // As a static server answers: the file's date, and Not Modified where the
  // browser has it already.
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  if (Math.floor(modified.getTime() / 1000) <= since / 1000) {
    response.writeHead(304).end();
    return;
  }
  response.writeHead(200, {'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
                           'last-modified': modified.toUTCString()}).end(readFileSync(file));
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

// Opens the app at `folder` of the site ('' its top), as a link with the
// folder's trailing slash does.
async function visit(folder = '') {
  const url = address + folder;
  if (webKit) await webKit.inSession('POST', '/url', {url});
  else await page.goto(url);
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

// The names of the caches on the site, once the app's service worker is
// active: its own cache filled and its older ones dropped, whether or not
// it has come to control this page yet.
async function keptCaches() {
  await until("(await navigator.serviceWorker.getRegistration())?.active?.state === 'activated'",
              'the service worker active');
  return inPage('return (await caches.keys()).sort();');
}

// The name of the cache of the app's version `folder` holds, at `folder`.
const versionOf = (folder) => readFileSync(join(folder, 'sw.js'), 'utf8').match(/const VERSION = '([^']+)'/)[1];
const cacheOf = (folder, at = '') => `somma-frazioni ${address}${at} ${versionOf(folder)}`;

before(async () => {
  assert.ok(site && process.env.SOMMA_PAGE, 'SOMMA_SITE names the folder to serve, SOMMA_PAGE the page');
  putUp(site);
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
  rmSync(served, {recursive: true, force: true});
});

test('installable, as the browser itself judges it', {skip: browserName !== 'chromium' && 'asked of Chromium'},
     async () => {
  await visit();
  await keptCaches();
  const client = await page.createCDPSession();
  try {
    const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await client.detach();
  }
});

// Each icon that the manifest names, and the one for the home screen of iOS,
// loads as an image of the size it is said to be.
test('the icons are what the manifest and the page say', async () => {
  await visit();
  const sizes = await inPage(`
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = [...manifest.icons, {src: document.querySelector('link[rel=apple-touch-icon]').href,
                                       sizes: '180x180'}];
    const seen = [];
    for (const icon of icons) {
      const image = new Image();
      image.src = new URL(icon.src, document.baseURI).href;
      await image.decode();
      seen.push([icon.sizes, icon.sizes === 'any' ? 'any' : image.naturalWidth + 'x' + image.naturalHeight,
                 icon.purpose ?? 'any']);
    }
    return {seen, categories: manifest.categories};`);
  assert.deepEqual(sizes.categories, ['education']);
  for (const [said, loaded] of sizes.seen) assert.equal(loaded, said);
  assert.deepEqual(sizes.seen.map(([said, , purpose]) => `${said} ${purpose}`).sort(),
                   ['180x180 any', '192x192 any', '512x512 any', '512x512 maskable', 'any any']);
});

test('after one visit it opens and runs the whole dialogue without the network', async () => {
  gone = false;
  await visit();
  assert.deepEqual(await keptCaches(), [cacheOf(site)]);
  gone = true;
  try {
    await visit();
    await theDialogueRuns();
  } finally {
    gone = false;
  }
});

// On a server that sends no Cache-Control, the browser would take the old
// page it has as fresh, for a tenth of its age: the new version is still
// what the next visit runs, and then what runs offline.
test('a new version put up is what the next visit runs, online and then offline, nothing of the old one kept',
     async () => {
  await visit();
  await theDialogueRuns();
  assert.deepEqual(await keptCaches(), [cacheOf(site)]);
  const second = anotherVersion('2');
  try {
    assert.notEqual(versionOf(second), versionOf(site));  // a page that differs is another version
    putUp(second, '', 1);
    await visit();
    await until("document.querySelector('meta[name=somma-test]') !== null", 'the new version');
    await until(`(await caches.keys()).join() === ${JSON.stringify(cacheOf(second))}`, 'the new version kept alone');
    gone = true;
    await visit();
    await until("document.querySelector('meta[name=somma-test]') !== null", 'the new version, offline');
    await theDialogueRuns();
  } finally {
    gone = false;
    putUp(site, '', 0);  // newer than the new version, as a server would see it
    rmSync(second, {recursive: true, force: true});
  }
});

// Two copies of the app in two folders of a site, one per class, and another
// app's cache: a new version of one copy drops its own old cache alone.
test('two copies in two folders and another app keep what they have', async () => {
  putUp(site, 'classe-a');
  putUp(site, 'classe-b');
  const second = anotherVersion('a2');
  try {
    await visit();
    await inPage("await (await caches.open('another-app')).put('/another-app/', new Response('kept')); return true;");
    for (const folder of ['classe-a/', 'classe-b/']) {
      await visit(folder);
      await until(`(await caches.keys()).includes(${JSON.stringify(cacheOf(site, folder))})`, `the copy in ${folder}`);
    }
    putUp(second, 'classe-a', 1);
    await visit('classe-a/');
    await until("document.querySelector('meta[name=somma-test]') !== null", 'the new version in classe-a');
    await until(`!(await caches.keys()).includes(${JSON.stringify(cacheOf(site, 'classe-a/'))})`,
                'the old version of classe-a dropped');
    const kept = await keptCaches();
    for (const name of [cacheOf(second, 'classe-a/'), cacheOf(site, 'classe-b/'), 'another-app']) {
      assert.ok(kept.includes(name), `${name} is not among ${kept}`);
    }
    gone = true;
    for (const folder of ['classe-a/', 'classe-b/']) {
      await visit(folder);
      await theDialogueRuns();
    }
  } finally {
    gone = false;
    rmSync(second, {recursive: true, force: true});
  }
});
