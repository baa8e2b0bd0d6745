// The page in a real browser, Chromium headless, driven with the DevTools
// protocol's own key events, as a user types. Each step waits for what the
// page shows: a text on the terminal's screen, the key wait begun
// (data-mode="key" on the body), the exit status.
//   SOMMA_PAGE=/path/to/somma-frazioni.html node --test page_test.mjs
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const pagePath = process.env.SOMMA_PAGE;
const chromium = process.env.SOMMA_CHROMIUM || '/usr/bin/chromium';
const patience = 20000;  // only a guard against a test that would hang

let browser;
let page;
const requests = [];

before(async () => {
  assert.ok(pagePath, 'SOMMA_PAGE names the page to test');
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  page = await browser.newPage();
  page.on('request', (request) => {
    // The WebAssembly inside the page is loaded from a data: address, which is no fetch.
    if (!request.url().startsWith('data:')) requests.push(request.url());
  });
  await page.goto(pathToFileURL(pagePath).href);
  await showsPrompt();
});

after(async () => {
  await browser?.close();
});

const screen = () => page.evaluate(() => document.querySelector('.xterm-rows').innerText);

async function shows(text) {
  try {
    await page.waitForFunction(
        (t) => document.querySelector('.xterm-rows').innerText.includes(t), {timeout: patience}, text);
  } catch (error) {
    assert.fail(`the screen never showed ${JSON.stringify(text)}; it shows:\n${await screen()}`);
  }
}

const inMode = (mode) =>
  page.waitForFunction((m) => document.body.dataset.mode === m, {timeout: patience}, mode);

async function exitStatus() {
  await inMode('ended');
  return Number(await page.evaluate(() => document.body.dataset.status));
}

const prompt = 'Fornisci 3 frazioni da sommare (num  den):';

async function showsPrompt() {
  await shows(prompt);
  await inMode('line');
}

// A new run, on a cleared screen.
async function newRun() {
  await page.waitForFunction(() => !document.querySelector('.xterm-rows').innerText.includes('[exit'),
                             {timeout: patience});
  await showsPrompt();
}

async function again() {
  await page.click('#again');
  await newRun();
}

// The values, then Enter.
async function typeLine(text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// A key that the US layout of the test driver lacks, as the Italian layout
// sends it: the key right of P, with its character.
async function pressItalian(character) {
  const client = await page.createCDPSession();
  const key = {key: character, code: 'BracketLeft', text: character, unmodifiedText: character,
               windowsVirtualKeyCode: 186};
  await client.send('Input.dispatchKeyEvent', {type: 'keyDown', ...key});
  await client.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
  await client.detach();
}

async function withModifier(modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

test('the whole dialogue, with the exact texts, and the key', async () => {
  await typeLine('2 4 3 9 5 10');
  await inMode('key');
  await shows('8 / 6');
  assert.equal((await screen()).trimEnd(),
               `${prompt}\n2 4 3 9 5 10\nL' m.c.m. delle frazioni e': 6\nLa frazione risultante e':  8 / 6`);
  await page.keyboard.press('KeyA');
  assert.equal(await exitStatus(), 97);
  await shows('8 / 6\n[exit status 97]');
});

test('the values over several lines, and Backspace while typing', async () => {
  await again();
  await typeLine('2');
  await typeLine('4 3');
  await page.keyboard.type('8');
  await page.keyboard.press('Backspace');
  await typeLine('9 5 10');
  await shows("La frazione risultante e':  8 / 6");
  await page.keyboard.press('KeyZ');
  assert.equal(await exitStatus(), 'z'.charCodeAt(0));
  assert.match(await screen(), /\n2\n4 3\n9 5 10\n/);
});

test('a refused input gets its message and status 1, with no key wait', async () => {
  await again();
  await typeLine('1 0 1 1 1 1');
  assert.equal(await exitStatus(), 1);
  await shows("Errore: il denominatore della prima frazione e' zero.");
});

test('Ctrl+D ends the input, Ctrl+C the run', async () => {
  await again();
  await withModifier('Control', 'KeyD');
  assert.equal(await exitStatus(), 1);
  await shows("l'input e' finito prima del numeratore della prima frazione.");
  await again();
  await page.keyboard.type('1 2');
  await withModifier('Control', 'KeyC');
  assert.equal(await exitStatus(), 130);
});

test('Ricomincia from the keyboard alone: after a run it has the focus', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await page.keyboard.press('KeyX');
  assert.equal(await exitStatus(), 'x'.charCodeAt(0));
  await page.keyboard.press('Enter');
  await newRun();
  await typeLine('1 2 1 3 1 6');  // the terminal has the focus again
  await inMode('key');
  await page.keyboard.press('KeyY');
  assert.equal(await exitStatus(), 'y'.charCodeAt(0));
});

test('a key typed before the wait ends it at once', async () => {
  await again();
  await page.keyboard.type('1 2 1 3 1 6');
  await page.keyboard.press('Enter');
  await page.keyboard.press('KeyQ');
  assert.equal(await exitStatus(), 'q'.charCodeAt(0));
});

// Each key during the wait, and its code as the exit status (a code below 0
// shows as 256 plus the code, as a POSIX shell shows it).
const keys = [
  ['a', () => page.keyboard.press('KeyA'), 97],
  ['Shift+a', () => withModifier('Shift', 'KeyA'), 65],
  ['Enter', () => page.keyboard.press('Enter'), 13],
  ['Esc', () => page.keyboard.press('Escape'), 27],
  ['Ctrl+C', () => withModifier('Control', 'KeyC'), 3],
  ['Up', () => page.keyboard.press('ArrowUp'), 0],
  ['F5', () => page.keyboard.press('F5'), 0],
  ['Alt+a', () => withModifier('Alt', 'KeyA'), 97],
  ['è', () => pressItalian('è'), 232],
];
for (const [name, press, status] of keys) {
  test(`the key ${name} gives ${status}`, async () => {
    await again();
    await typeLine('1 2 1 3 1 6');
    await inMode('key');
    await press();
    assert.equal(await exitStatus(), status);
  });
}

test('the page needs nothing but itself', () => {
  assert.deepEqual(requests, [pathToFileURL(pagePath).href]);
});
