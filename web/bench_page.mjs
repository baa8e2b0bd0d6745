// The page's benchmark, side by side in one run: the page's size and its
// parts'; the time from opening to the prompt on the screen, each a first
// open in a browser started for it, taken by turns with a bare terminal page
// (xterm.js and its fit addon alone, inline, writing the same prompt on
// load), in Chromium with its processor slowed four times (a school
// Chromebook), then in Firefox ESR and WebKit as they run, with the bare
// page against a copy of itself for the noise of the measure, and when the
// page's terminal then takes the keys; and the time
// from "Ricomincia" to the new prompt against the time from Enter to the sum
// on the screen, in Chromium slowed, and the frames from the sum to the
// working under the terminal; a paste of a megabyte without a line end and
// the Backspaces after it, in Chromium slowed; the page's DOM nodes after 2
// runs and after 200, each count after a full garbage collection. Medians,
// and for the prompt also the median of each turn's ratio to the bare page;
// no limit is asserted. PARTS, if given, is "prompt" or "runs" (the runs,
// the paste and the nodes), for one of the two.
//   xvfb-run -a node bench_page.mjs PAGE [LOADS] [PARTS]
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {gzipSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';
import {PROMPT} from './texts.mjs';
import {webKitSession} from './webdriver.mjs';

const [pagePath, loadsText = '15', parts = 'prompt runs'] = process.argv.slice(2);
if (!pagePath) {
  console.error('usage: xvfb-run -a node bench_page.mjs PAGE [LOADS] [PARTS]');
  process.exit(2);
}
const loads = Number(loadsText);
const slowdown = 4;
const here = dirname(fileURLToPath(import.meta.url));
const prompt = PROMPT;
const quartile = (values, share) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) * share)];
const median = (values) => quartile(values, 0.5);
const ms = (value) => `${value.toFixed(0)} ms`;

// The bare terminal page, with the page's own terminal options.
function bareTerminalPage(folder) {
  const xterm = join(here, 'node_modules', '@xterm', 'xterm');
  const fit = join(here, 'node_modules', '@xterm', 'addon-fit');
  const read = (path) => readFileSync(path, 'utf8').replace(/\n\/\/# sourceMappingURL=.*$/, '')
      .replace(/<\/script/gi, '<\\/script');
  const page = `<!DOCTYPE html><html lang="it"><head><meta charset="utf-8"><style>${read(join(xterm, 'css', 'xterm.css'))}
#terminal { padding: 0.5em; background: #000; }</style></head><body><div id="terminal"></div>
<script>${read(join(xterm, 'lib', 'xterm.js'))}</script><script>${read(join(fit, 'lib', 'addon-fit.js'))}</script>
<script>const term = new Terminal({rows: 16, cols: 80, fontSize: 15,
  fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace'});
const fit = new FitAddon.FitAddon(); term.loadAddon(fit); term.open(document.getElementById('terminal'));
fit.fit(); term.write(${JSON.stringify(`${prompt}\r\n`)});</script></body></html>`;
  const path = join(folder, 'bare-terminal.html');
  writeFileSync(path, page);
  return path;
}

// Notes when the first frame that shows the prompt is drawn, from the start
// of the navigation: the time at which the terminal's box takes it (the
// page's first screen, or xterm.js's rows), where that is inside a frame's
// callbacks (xterm.js draws in one, after this script's), else at the next
// frame's callbacks; and, on the page, when its terminal takes the keys
// (data-mode="line" on the body).
function lookForThePrompt(text) {
  let inAFrame = false;
  (function frame() {
    requestAnimationFrame(() => {
      inAFrame = true;
      setTimeout(() => { inAFrame = false; });  // once the frame is drawn
      frame();
    });
  })();
  new MutationObserver((changes, observer) => {
    if (!document.getElementById('terminal')?.textContent.includes(text)) return;
    observer.disconnect();
    if (inAFrame) window.promptShownAt = performance.now();
    else requestAnimationFrame(() => { window.promptShownAt = performance.now(); });
  }).observe(document, {subtree: true, childList: true, characterData: true});
  new MutationObserver((changes, observer) => {
    if (document.body?.dataset.mode !== 'line') return;
    observer.disconnect();
    window.takesKeysAt = performance.now();
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-mode']});
}

// What a load gives: when the prompt was on the screen, and if `keys`, when
// the page's terminal took the keys.
const theLoadsTimes = (keys) => new Promise((resolve) => {
  (function check() {
    if (window.promptShownAt !== undefined && (!keys || window.takesKeysAt !== undefined)) {
      resolve({shown: window.promptShownAt, keys: window.takesKeysAt});
    } else {
      requestAnimationFrame(check);
    }
  })();
});

// Waits until `page` is in `mode` ('line', 'key', 'ended').
const inMode = (page, mode) =>
  page.waitForFunction((m) => document.body.dataset.mode === m, {timeout: 60000}, mode);

// A browser of its own, with a new profile (puppeteer makes one each time).
function launch(engine = 'chromium') {
  if (engine === 'firefox') {
    return puppeteer.launch({product: 'firefox', protocol: 'webDriverBiDi', headless: true,
                             executablePath: process.env.SOMMA_FIREFOX || '/usr/bin/firefox-esr'});
  }
  return puppeteer.launch({
    executablePath: process.env.SOMMA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
}

// The page's processor slowed, for as long as the session it gives is kept.
async function slowed(page) {
  const client = await page.createCDPSession();
  await client.send('Emulation.setCPUThrottlingRate', {rate: slowdown});
  return client;
}

// Milliseconds from the start of the navigation until the prompt is on the
// screen, and if `keys` until the terminal takes the keys (theLoadsTimes),
// in a browser started for this one load: Chromium slowed, or Firefox as it
// is.
async function coldLoad(path, keys, engine = 'chromium') {
  const browser = await launch(engine);
  try {
    const page = await browser.newPage();
    const slowing = engine === 'chromium' ? await slowed(page) : null;
    await page.evaluateOnNewDocument(lookForThePrompt, prompt);
    await page.goto(pathToFileURL(path).href);
    const times = await page.evaluate(theLoadsTimes, keys);
    await slowing?.detach();
    return times;
  } finally {
    await browser.close();
  }
}

// The same in WebKit's MiniBrowser, which WebDriver cannot give a script to
// run before the page's own: the look is the first script of a copy of the
// page, made once.
async function coldLoadInWebKit(path, keys) {
  const {inSession, end} = await webKitSession();
  try {
    await inSession('POST', '/timeouts', {script: 60000});
    await inSession('POST', '/url', {url: pathToFileURL(path).href});
    return await inSession('POST', '/execute/async', {args: [keys], script: `const done = arguments[1];
      (${theLoadsTimes})(arguments[0]).then(done);`});
  } finally {
    await end();
  }
}

function withTheLook(path) {
  const copy = path.replace(/\.html$/, '.looked.html');
  writeFileSync(copy, readFileSync(path, 'utf8').replace('<head>', () =>
    `<head><script>(${lookForThePrompt})(${JSON.stringify(prompt)});</script>`));
  return copy;
}

// In one page: the time from Enter to the sum on the screen, and from
// "Ricomincia" to the new prompt alone, each run after run.
async function runs(count) {
  const browser = await launch();
  const answers = [];
  const restarts = [];
  const workings = [];  // frames from the sum on the screen to the working
  try {
    const page = await browser.newPage();
    const slowing = await slowed(page);
    await page.goto(pathToFileURL(pagePath).href);
    // From the event that starts it (the key's, the click's), as the page
    // sees it, to what the page shows.
    const timed = async (act, event, holds, argument) => {
      await page.evaluate((e, h, a) => {
        window.shownAt = undefined;
        window.actedAt = undefined;
        document.addEventListener(e, (seen) => { window.actedAt = seen.timeStamp; }, {capture: true, once: true});
        const rows = () => document.querySelector('.xterm-rows');
        const check = new Function('rows', 'argument', `return (${h})(rows, argument);`);
        new MutationObserver((changes, observer) => {
          if (!check(rows().textContent, a)) return;
          window.shownAt = performance.now();
          observer.disconnect();
        }).observe(rows(), {subtree: true, childList: true, characterData: true});
      }, event, holds.toString(), argument);
      await act();
      await page.waitForFunction(() => window.shownAt !== undefined, {timeout: 60000});
      return page.evaluate(() => window.shownAt - window.actedAt);
    };
    // The frames that the page draws, counted, and the frame in which the
    // sum and then the working are first there to be drawn.
    const countFrames = () => page.evaluate(() => {
      window.sumFrame = undefined;
      window.workingFrame = undefined;
      if (window.framesDrawn === undefined) {
        window.framesDrawn = 0;
        (function tick() { ++window.framesDrawn; requestAnimationFrame(tick); })();
      }
      const working = document.getElementById('working');
      new MutationObserver((changes, observer) => {
        if (!document.querySelector('.xterm-rows').textContent.includes('6 / 6')) return;
        window.sumFrame = window.framesDrawn;
        observer.disconnect();
      }).observe(document.querySelector('.xterm-rows'), {subtree: true, childList: true, characterData: true});
      new MutationObserver((changes, observer) => {
        if (working.hidden) return;
        window.workingFrame = window.framesDrawn;
        observer.disconnect();
      }).observe(working, {attributes: true});
    });
    await inMode(page, 'line');
    for (let i = 0; i < count; ++i) {
      await page.keyboard.type('1 2 1 3 1 6');
      await countFrames();
      answers.push(await timed(() => page.keyboard.press('Enter'), 'keydown', (text) => text.includes('6 / 6'), null));
      await page.waitForFunction(() => window.workingFrame !== undefined, {timeout: 60000});
      workings.push(await page.evaluate(() => Math.max(0, window.workingFrame - window.sumFrame)));
      await page.keyboard.press('KeyA');
      await inMode(page, 'ended');
      restarts.push(await timed(() => page.click('#again'), 'click',
                                (text, p) => text.replace(/\s/g, '') === p, prompt.replace(/\s/g, '')));
      await inMode(page, 'line');
    }
    await slowing.detach();
  } finally {
    await browser.close();
  }
  return {answer: median(answers), restart: median(restarts), working: median(workings),
          latestWorking: Math.max(...workings)};
}

// In Chromium slowed: the time from the paste's key to the first frame
// after a megabyte of values without a line end was pasted, and from a
// Backspace's key after it, and after a short line, to the frame that shows
// the line one character shorter.
async function longPaste(backspaces) {
  const browser = await launch();
  try {
    await browser.defaultBrowserContext().overridePermissions(
        'file://', ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await browser.newPage();
    await page.goto(pathToFileURL(pagePath).href);
    await inMode(page, 'line');
    // From the key's event to the first frame after the page's work
    // (`answered`), and to the terminal's rows drawn anew (`drawn`).
    const timed = async (press) => {
      await page.evaluate(() => {
        window.timing = {};
        document.addEventListener('keydown', (event) => {
          const down = event.timeStamp;
          setTimeout(() => requestAnimationFrame(() => { window.timing.answered = performance.now() - down; }));
          new MutationObserver((changes, observer) => {
            observer.disconnect();
            window.timing.drawn = performance.now() - down;
          }).observe(document.querySelector('.xterm-rows'), {subtree: true, childList: true, characterData: true});
        }, {capture: true, once: true});
      });
      await press();
      await page.waitForFunction(() => window.timing.answered !== undefined && window.timing.drawn !== undefined,
                                 {timeout: 120000});
      return page.evaluate(() => window.timing);
    };
    const backspacing = async () => {
      const times = [];
      for (let i = 0; i < backspaces; ++i) times.push((await timed(() => page.keyboard.press('Backspace'))).drawn);
      return median(times);
    };
    // A short line, with a character for each Backspace.
    await page.keyboard.type('12 34 '.repeat(Math.ceil((backspaces + 1) / 6)));
    const slowing = await slowed(page);
    const short = await backspacing();
    await page.evaluate((text) => navigator.clipboard.writeText(text), '12 34 '.repeat(Math.floor((1 << 20) / 6)));
    const paste = await timed(async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyV', {commands: ['paste']});
      await page.keyboard.up('Control');
    });
    const long = await backspacing();
    await slowing.detach();
    return {paste: paste.answered, long, short};
  } finally {
    await browser.close();
  }
}

// The page's DOM nodes, live or kept by anything, after each of `counted`
// runs, in Chromium as it runs.
async function domNodes(counted) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const client = await page.createCDPSession();
    await page.goto(pathToFileURL(pagePath).href);
    const nodes = [];
    for (let run = 1; run <= Math.max(...counted); ++run) {
      await inMode(page, 'line');
      await page.keyboard.type('1 2 1 3 1 6');
      await page.keyboard.press('Enter');
      await inMode(page, 'key');
      await page.keyboard.press('KeyA');
      await page.waitForFunction(() => !document.getElementById('again').disabled, {timeout: 60000});
      if (counted.includes(run)) {
        await client.send('HeapProfiler.collectGarbage');
        nodes.push((await client.send('Memory.getDOMCounters')).nodes);
      }
      await page.click('#again');
    }
    return nodes;
  } finally {
    await browser.close();
  }
}

const folder = mkdtempSync(join(tmpdir(), 'somma-bench-'));
try {
  const page = readFileSync(pagePath, 'utf8');
  // The page's scripts, in their order.
  const scripts = [...page.matchAll(/<script[^>]*>\n(.*?)\n<\/script>/gs)].map((match) => Buffer.byteLength(match[1]));
  const sizes = {page: Buffer.byteLength(page)};
  ["program's WebAssembly (base64), its opening", 'terminal emulator', 'fit addon', "program's script",
   "page's script"].forEach((name, i) => { sizes[name] = scripts[i]; });
  sizes['page with gzip -9'] = gzipSync(page, {level: 9}).length;
  console.log('sizes, in bytes:');
  for (const [name, size] of Object.entries(sizes)) console.log(`  ${name.padEnd(44)} ${size}`);
  console.log(`  the page is ${(sizes.page / 409600).toFixed(2)} of 400 KiB`);

  if (parts.includes('prompt')) await promptByTurns(page, folder);
  if (parts.includes('runs')) await runsAndPastes();
} finally {
  rmSync(folder, {recursive: true, force: true});
}

// The prompt's time in each engine, the page's and the bare terminal's, by
// turns with a copy of the bare terminal (the same page in another file),
// each three in a new order, so that no page is always the first.
async function promptByTurns(page, folder) {
  const bare = bareTerminalPage(folder);
  const bareAgain = join(folder, 'bare-terminal-again.html');
  writeFileSync(bareAgain, readFileSync(bare));
  const quartiles = (values) => `${ms(quartile(values, 0.25))} to ${ms(quartile(values, 0.75))}`;
  const byTurns = async (load, paths) => {
    const times = {page: [], bare: [], again: []};
    const keys = [];  // when the page's terminal took the keys
    const order = ['bare', 'page', 'again'];
    for (let i = 0; i < loads; ++i) {
      for (const which of [...order.slice(i % 3), ...order.slice(0, i % 3)]) {
        const {shown, keys: taken} = await load(paths[which], which === 'page');
        times[which].push(shown);
        if (which === 'page') keys.push(taken);
      }
    }
    const ratio = (which) => (median(times[which]) / median(times.bare)).toFixed(2);
    // Each turn's own ratio, which the machine's drift from turn to turn
    // does not move.
    const turnsRatio = (which) => median(times[which].map((time, i) => time / times.bare[i])).toFixed(2);
    console.log(`  the page ${ms(median(times.page))} (${quartiles(times.page)}), ` +
                `the bare terminal ${ms(median(times.bare))} (${quartiles(times.bare)}): ${ratio('page')} times; ` +
                `its copy ${ratio('again')} times\n` +
                `  the median of each turn's ratio: the page ${turnsRatio('page')}, the copy ${turnsRatio('again')}\n` +
                `  the page's terminal takes the keys at ${ms(median(keys))} (${quartiles(keys)})`);
  };
  console.log(`\nprompt on the screen, ${loads} cold loads of each by turns (medians, and the middle half of ` +
              'the loads):');
  const paths = {page: pagePath, bare, again: bareAgain};
  console.log(`Chromium at ${slowdown}x CPU:`);
  await byTurns((path, keys) => coldLoad(path, keys), paths);
  console.log('Firefox ESR, as fast as it runs here:');
  await byTurns((path, keys) => coldLoad(path, keys, 'firefox'), paths);
  console.log('WebKit (MiniBrowser), as fast as it runs here:');
  const pageInFolder = join(folder, 'somma-frazioni.html');
  writeFileSync(pageInFolder, page);
  await byTurns(coldLoadInWebKit, {page: withTheLook(pageInFolder), bare: withTheLook(bare), again: withTheLook(bareAgain)});
}

async function runsAndPastes() {
  const {answer, restart, working, latestWorking} = await runs(loads);
  console.log(`\nRicomincia to the new prompt ${ms(restart)}, Enter to the sum ${ms(answer)}: ` +
              `${(restart / answer).toFixed(2)} times`);
  console.log(`the working drawn ${working} frames after the sum (0: in the same frame), ${latestWorking} at most`);
  const {paste, long, short} = await longPaste(loads);
  const [afterTwo, afterMany] = await domNodes([2, 200]);
  console.log(`\nthe page's DOM nodes: ${afterTwo} after 2 runs, ${afterMany} after 200`);
  console.log(`\na megabyte pasted without a line end, at ${slowdown}x CPU: the page answers in ${ms(paste)}; ` +
              `a Backspace after it is drawn in ${ms(long)}, after a short line in ${ms(short)}`);
}
