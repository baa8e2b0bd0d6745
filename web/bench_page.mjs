// The page's benchmark, side by side in one run, in Chromium with its
// processor slowed four times (a school Chromebook): the page's size and its
// parts'; the time from opening to the prompt on the screen, each a first
// open in a browser started for it, taken by turns with a bare terminal page
// (xterm.js and its fit addon alone, inline, writing the same prompt on load);
// and the time from "Ricomincia" to the new prompt against the time from
// Enter to the sum on the screen. Medians; no limit is asserted.
//   node bench_page.mjs PAGE [LOADS]
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {gzipSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [pagePath, loadsText = '15'] = process.argv.slice(2);
if (!pagePath) {
  console.error('usage: node bench_page.mjs PAGE [LOADS]');
  process.exit(2);
}
const loads = Number(loadsText);
const slowdown = 4;
const here = dirname(fileURLToPath(import.meta.url));
const prompt = 'Fornisci 3 frazioni da sommare (num  den):';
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

// A browser of its own, with a new profile (puppeteer makes one each time).
function launch() {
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
// screen, in a browser started for this one load.
async function coldLoad(path) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const slowing = await slowed(page);
    // Looked for at each frame that the page draws.
    await page.evaluateOnNewDocument((text) => {
      (function look() {
        if (document.querySelector('.xterm-rows')?.textContent.includes(text)) {
          window.promptShownAt = performance.now();
        } else {
          requestAnimationFrame(look);
        }
      })();
    }, prompt);
    await page.goto(pathToFileURL(path).href);
    await page.waitForFunction(() => window.promptShownAt !== undefined, {timeout: 60000});
    const shownAt = await page.evaluate(() => window.promptShownAt);
    await slowing.detach();
    return shownAt;
  } finally {
    await browser.close();
  }
}

// In one page: the time from Enter to the sum on the screen, and from
// "Ricomincia" to the new prompt alone, each run after run.
async function runs(count) {
  const browser = await launch();
  const answers = [];
  const restarts = [];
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
    await page.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: 60000});
    for (let i = 0; i < count; ++i) {
      await page.keyboard.type('1 2 1 3 1 6');
      answers.push(await timed(() => page.keyboard.press('Enter'), 'keydown', (text) => text.includes('6 / 6'), null));
      await page.keyboard.press('KeyA');
      await page.waitForFunction(() => document.body.dataset.mode === 'ended', {timeout: 60000});
      restarts.push(await timed(() => page.click('#again'), 'click',
                                (text, p) => text.replace(/\s/g, '') === p, prompt.replace(/\s/g, '')));
      await page.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: 60000});
    }
    await slowing.detach();
  } finally {
    await browser.close();
  }
  return {answer: median(answers), restart: median(restarts)};
}

const folder = mkdtempSync(join(tmpdir(), 'somma-bench-'));
try {
  const page = readFileSync(pagePath, 'utf8');
  // The page's scripts, in their order.
  const scripts = [...page.matchAll(/<script>\n(.*?)\n<\/script>/gs)].map((match) => Buffer.byteLength(match[1]));
  const sizes = {page: Buffer.byteLength(page)};
  ["program's WebAssembly (packed)", 'line discipline', "page's script", 'terminal emulator', 'fit addon',
   "program's script"].forEach((name, i) => { sizes[name] = scripts[i]; });
  sizes['page with gzip -9'] = gzipSync(page, {level: 9}).length;
  console.log('sizes, in bytes:');
  for (const [name, size] of Object.entries(sizes)) console.log(`  ${name.padEnd(32)} ${size}`);
  console.log(`  the page is ${(sizes.page / 409600).toFixed(2)} of 400 KiB`);

  const bare = bareTerminalPage(folder);
  const pageTimes = [];
  const bareTimes = [];
  // Each pair in the other order from the last, so that neither page is
  // always the first of its pair.
  for (let i = 0; i < loads; ++i) {
    const pair = i % 2 === 0 ? [[bare, bareTimes], [pagePath, pageTimes]] : [[pagePath, pageTimes], [bare, bareTimes]];
    for (const [path, times] of pair) times.push(await coldLoad(path));
  }
  const quartiles = (values) => `${ms(quartile(values, 0.25))} to ${ms(quartile(values, 0.75))}`;
  console.log(`\nprompt on the screen, ${loads} cold loads each by turns, Chromium at ${slowdown}x CPU (medians, ` +
              'and the middle half of the loads):');
  console.log(`  the page ${ms(median(pageTimes))} (${quartiles(pageTimes)}), ` +
              `the bare terminal ${ms(median(bareTimes))} (${quartiles(bareTimes)}): ` +
              `${(median(pageTimes) / median(bareTimes)).toFixed(2)} times`);

  const {answer, restart} = await runs(loads);
  console.log(`\nRicomincia to the new prompt ${ms(restart)}, Enter to the sum ${ms(answer)}: ` +
              `${(restart / answer).toFixed(2)} times`);
} finally {
  rmSync(folder, {recursive: true, force: true});
}
