// What the page's tests in a real browser share: the browser, headless
// (Chromium driven with the DevTools protocol, Firefox ESR with WebDriver
// BiDi), the page open in it, and what a user does and sees, with the
// browser's own key events, as a user types. Each step waits for what the page
// shows: a text on the terminal's screen, the key wait begun (data-mode="key"
// on the body), the exit status. A test file calls usePage() first.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_*_test.mjs
import {after, before} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';
import {firstScreenShown, fontCellWidths} from './probes.mjs';
import {GUIDANCE, MCM_LINE, PROMPT, PROMPT_FOR_LISTENING, RESULT_LINE, WORKING_BELOW, endLine, endedGuidance} from
  './texts.mjs';

export const pagePath = process.env.SOMMA_PAGE;
export const browserName = process.env.SOMMA_BROWSER || 'chromium';
export const inChromium = browserName === 'chromium';
export const patience = 20000;  // only a guard against a test that would hang
export const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

export let browser;
export let page;
export const requests = [];

export function launch() {
  if (inChromium) {
    return puppeteer.launch({
      executablePath: process.env.SOMMA_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    });
  }
  return puppeteer.launch({
    product: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: process.env.SOMMA_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    // The clipboard written by the tests without a user's gesture, as
    // Firefox's own tests write it.
    extraPrefsFirefox: {'dom.events.testing.asyncClipboard': true},
  });
}

// A new tab with the page (or the page at `path`): `before(tab)` runs before
// it is loaded.
export async function openPage({before: beforeLoading, viewport = {width: 1000, height: 800}, path = pagePath} = {}) {
  const opened = await browser.newPage();
  await opened.setViewport(viewport);
  if (beforeLoading) await beforeLoading(opened);
  await opened.goto(pathToFileURL(path).href);
  return opened;
}

// Waits in `tab` until the page is read and shows its first screen.
export const untilTheFirstScreen = (tab) => tab.waitForFunction(firstScreenShown, {timeout: patience});

// The browser started, with the page open, for the tests of the file that
// calls it, and closed after them.
export function usePage() {
  before(openTheBrowser);
  after(async () => {
    await browser?.close();
  });
}

async function openTheBrowser() {
  assert.ok(pagePath, 'SOMMA_PAGE names the page to test');
  browser = await launch();
  if (inChromium) {
    await browser.defaultBrowserContext().overridePermissions(
        'file://', ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
  page = await openPage({before: (tab) => tab.on('request', (request) => {
    // The WebAssembly inside the page is loaded from a data: address, which is no fetch.
    if (!request.url().startsWith('data:')) requests.push(request.url());
  })});
  await showsPrompt();
}

// ---- what the page shows ----

// The screen's rows once the terminal has drawn what it has been given: it
// draws at the next frame.
export const screen = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
    () => setTimeout(() => resolve(document.querySelector('.xterm-rows').innerText)))));
// The screen without its line ends, for texts that a narrow terminal wraps.
export const unwrapped = (text) => text.replace(/\s/g, '');

// Waits until `holds(rows, argument)` is true of the screen's text, run in
// the page, or fails with `what` never came and what the screen shows.
export async function untilTheScreen(holds, argument, what) {
  try {
    await page.waitForFunction(
        // The page opens its terminal once the program is compiled: until then, no rows.
        `(${holds})(document.querySelector('.xterm-rows')?.innerText ?? '', ${JSON.stringify(argument)})`,
        {timeout: patience});
  } catch (error) {
    assert.fail(`${what} never came; the screen shows:\n${await screen()}`);
  }
}

export const shows = (text) => untilTheScreen((rows, t) => rows.includes(t), text, JSON.stringify(text));
// The same, for a screen of any width: the characters in their order.
export const showsWrapped = (text) =>
  untilTheScreen((rows, t) => rows.replace(/\s/g, '').includes(t), unwrapped(text), JSON.stringify(text));
// The line being typed, the row under the prompt, is `text`.
export const typedLineIs = (text) =>
  untilTheScreen((rows, t) => rows.split('\n')[1].trim() === t, text, `the line ${JSON.stringify(text)}`);

export const inMode = (mode) =>
  page.waitForFunction((m) => document.body.dataset.mode === m, {timeout: patience}, mode);

export async function exitStatus() {
  await inMode('ended');
  return Number(await page.evaluate(() => document.body.dataset.status));
}

export const guidance = () => page.evaluate(() => document.getElementById('guide').textContent);
// What the page has told a screen reader in this run, an announcement an item.
export const announcements = () => page.evaluate(
    () => [...document.getElementById('spoken').children].map((item) => item.textContent));
// What the text area holds, which a screen reader shows of the line.
export const textArea = () => page.evaluate(() => document.querySelector('.xterm-helper-textarea').value);
export const typingGoesToTheTerminal = () =>
  page.evaluate(() => document.activeElement === document.querySelector('.xterm-helper-textarea'));

export const prompt = PROMPT;
export const lineGuidance = GUIDANCE.line;
export const keyGuidance = GUIDANCE.key;
export const endGuidance = endedGuidance;
export const promptForListening = PROMPT_FOR_LISTENING;
export const workingBelow = WORKING_BELOW;

export async function showsPrompt() {
  await showsWrapped(prompt);
  await inMode('line');
}

// A new run, on a cleared screen: the prompt alone.
export async function newRun() {
  await untilTheScreen((rows, p) => rows.replace(/\s/g, '') === p, unwrapped(prompt), 'the prompt alone');
  await inMode('line');
}

// A new run with "Ricomincia". A test that failed midway leaves its run
// going; the next one then starts on the page loaded again, so that one
// fault fails one test.
export async function again() {
  if (await page.evaluate(() => document.getElementById('again').disabled)) {
    await page.reload();
    await showsPrompt();
    return;
  }
  await page.click('#again');
  await newRun();
}

// Runs `use` with the tests' page a new one, opened at `viewport`; then the
// first page is back, in front (a page in the background is neither drawn
// nor laid out).
export async function onAPageOfItsOwn(viewport, use) {
  const first = page;
  page = await openPage({viewport});
  try {
    await use();
  } finally {
    await page.close();
    page = first;
    await page.bringToFront();
  }
}

// ---- what the user does ----

// The values, then Enter.
export async function typeLine(text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// A key that the US layout of the test driver lacks, as the Italian layout
// sends it: the key right of P, with its character.
export async function pressItalian(character) {
  if (!inChromium) {
    await page.keyboard.type(character);
    return;
  }
  await withDevTools(async (client) => {
    const key = {key: character, code: 'BracketLeft', text: character, unmodifiedText: character,
                 windowsVirtualKeyCode: 186};
    await client.send('Input.dispatchKeyEvent', {type: 'keyDown', ...key});
    await client.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
  });
}

// The key a during the wait, and the run's end with its code.
export async function endWithTheKeyA() {
  await page.keyboard.press('KeyA');
  assert.equal(await exitStatus(), 97);
}

export async function withModifier(modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

export async function withDevTools(use) {
  const client = await page.createCDPSession();
  try {
    return await use(client);
  } finally {
    await client.detach();
  }
}

// Text pasted as a user pastes it: put on the clipboard, then the paste
// keys, Ctrl+V while the values are typed and Ctrl+Shift+V during the key
// wait, where Ctrl+V is a key.
export async function paste(text, keys = ['Control'], key = 'KeyV') {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  for (const modifier of keys) await page.keyboard.down(modifier);
  // Chromium's key events through the DevTools protocol carry the command.
  await page.keyboard.press(key, inChromium ? {commands: ['paste']} : {});
  for (const modifier of keys.reverse()) await page.keyboard.up(modifier);
}

export async function axeViolations() {
  await page.addScriptTag({path: axePath});
  const found = await page.evaluate(async () => (await axe.run()).violations.map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return found;
}

// The working as the page shows it, or null while it shows none: each step's
// lines, as the words given beside their math; whether the math is drawn
// (each fraction's numerator above its denominator, every line in view of
// its box or reached by scrolling it); and the picture's caption.
export const theWorking = () => page.evaluate(() => {
  const section = document.getElementById('working');
  if (section.hidden) return null;
  const fractions = [...section.querySelectorAll('mfrac')];
  const drawn = fractions.length > 0 && fractions.every((fraction) => {
    const [above, below] = [...fraction.children].map((term) => term.getBoundingClientRect());
    return above.height > 0 && above.bottom <= below.top + 1;
  });
  return {
    title: section.querySelector('h2').textContent,
    steps: [...section.querySelectorAll('.working-steps > li')].map((step) => [...step.querySelectorAll('.working-line')]
        .map((line) => line.querySelector('.only-for-screen-readers').textContent)),
    drawn,
    picture: section.querySelector('.picture-caption')?.textContent ?? null,
  };
});

export async function workingShown() {
  await page.waitForFunction(() => !document.getElementById('working').hidden, {timeout: patience});
  return theWorking();
}

// The contrast of two colours given as rgb(r, g, b), by WCAG's formula.
export function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

// The colours of the working and of its picture: its text, the page's
// background, a shaded part and the strips' outline.
export const workingColours = () => page.evaluate(() => ({
  text: getComputedStyle(document.querySelector('#working h2')).color,
  background: getComputedStyle(document.body).backgroundColor,
  shaded: getComputedStyle(document.querySelector('#working .shaded')).fill,
  outline: getComputedStyle(document.querySelector('#working .whole')).stroke,
}));
