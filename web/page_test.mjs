// The page in a real browser, headless: Chromium driven with the DevTools
// protocol, Firefox ESR with WebDriver BiDi, with the browser's own key
// events, as a user types. Each step waits for what the page shows: a text
// on the terminal's screen, the key wait begun (data-mode="key" on the body),
// the exit status.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_test.mjs
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';
import {fontCellWidths} from './probes.mjs';
import {GUIDANCE, MCM_LINE, PROMPT, PROMPT_FOR_LISTENING, RESULT_LINE, WORKING_BELOW, endLine, endedGuidance} from
  './texts.mjs';

const pagePath = process.env.SOMMA_PAGE;
const browserName = process.env.SOMMA_BROWSER || 'chromium';
const inChromium = browserName === 'chromium';
const patience = 20000;  // only a guard against a test that would hang
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let browser;
let page;
const requests = [];

function launch() {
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

// A new tab with the page: `before(tab)` runs before the page is loaded.
async function openPage({before: beforeLoading, viewport = {width: 1000, height: 800}} = {}) {
  const opened = await browser.newPage();
  await opened.setViewport(viewport);
  if (beforeLoading) await beforeLoading(opened);
  await opened.goto(pathToFileURL(pagePath).href);
  return opened;
}

before(async () => {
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
});

after(async () => {
  await browser?.close();
});

// ---- what the page shows ----

// The screen's rows once the terminal has drawn what it has been given: it
// draws at the next frame.
const screen = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
    () => setTimeout(() => resolve(document.querySelector('.xterm-rows').innerText)))));
// The screen without its line ends, for texts that a narrow terminal wraps.
const unwrapped = (text) => text.replace(/\s/g, '');

// Waits until `holds(rows, argument)` is true of the screen's text, run in
// the page, or fails with `what` never came and what the screen shows.
async function untilTheScreen(holds, argument, what) {
  try {
    await page.waitForFunction(
        // The page opens its terminal once the program is compiled: until then, no rows.
        `(${holds})(document.querySelector('.xterm-rows')?.innerText ?? '', ${JSON.stringify(argument)})`,
        {timeout: patience});
  } catch (error) {
    assert.fail(`${what} never came; the screen shows:\n${await screen()}`);
  }
}

const shows = (text) => untilTheScreen((rows, t) => rows.includes(t), text, JSON.stringify(text));
// The same, for a screen of any width: the characters in their order.
const showsWrapped = (text) =>
  untilTheScreen((rows, t) => rows.replace(/\s/g, '').includes(t), unwrapped(text), JSON.stringify(text));
// The line being typed, the row under the prompt, is `text`.
const typedLineIs = (text) =>
  untilTheScreen((rows, t) => rows.split('\n')[1].trim() === t, text, `the line ${JSON.stringify(text)}`);

const inMode = (mode) =>
  page.waitForFunction((m) => document.body.dataset.mode === m, {timeout: patience}, mode);

async function exitStatus() {
  await inMode('ended');
  return Number(await page.evaluate(() => document.body.dataset.status));
}

const guidance = () => page.evaluate(() => document.getElementById('guide').textContent);
// What the page has told a screen reader in this run, an announcement an item.
const announcements = () => page.evaluate(
    () => [...document.getElementById('spoken').children].map((item) => item.textContent));
// What the text area holds, which a screen reader shows of the line.
const textArea = () => page.evaluate(() => document.querySelector('.xterm-helper-textarea').value);
const typingGoesToTheTerminal = () =>
  page.evaluate(() => document.activeElement === document.querySelector('.xterm-helper-textarea'));

const prompt = PROMPT;
const lineGuidance = GUIDANCE.line;
const keyGuidance = GUIDANCE.key;
const endGuidance = endedGuidance;
const promptForListening = PROMPT_FOR_LISTENING;
const workingBelow = WORKING_BELOW;

async function showsPrompt() {
  await showsWrapped(prompt);
  await inMode('line');
}

// A new run, on a cleared screen: the prompt alone.
async function newRun() {
  await untilTheScreen((rows, p) => rows.replace(/\s/g, '') === p, unwrapped(prompt), 'the prompt alone');
  await inMode('line');
}

// A new run with "Ricomincia". A test that failed midway leaves its run
// going; the next one then starts on the page loaded again, so that one
// fault fails one test.
async function again() {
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
async function onAPageOfItsOwn(viewport, use) {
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
async function typeLine(text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// A key that the US layout of the test driver lacks, as the Italian layout
// sends it: the key right of P, with its character.
async function pressItalian(character) {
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
async function endWithTheKeyA() {
  await page.keyboard.press('KeyA');
  assert.equal(await exitStatus(), 97);
}

async function withModifier(modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

async function withDevTools(use) {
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
async function paste(text, keys = ['Control'], key = 'KeyV') {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  for (const modifier of keys) await page.keyboard.down(modifier);
  // Chromium's key events through the DevTools protocol carry the command.
  await page.keyboard.press(key, inChromium ? {commands: ['paste']} : {});
  for (const modifier of keys.reverse()) await page.keyboard.up(modifier);
}

async function axeViolations() {
  await page.addScriptTag({path: axePath});
  const found = await page.evaluate(async () => (await axe.run()).violations.map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return found;
}

// ---- the dialogue ----

test('the whole dialogue, with the exact texts, the guidance and the end in Italian, and what is said of it',
     async () => {
  assert.equal(await guidance(), lineGuidance);
  await typeLine('2 4 3 9 5 10');
  await inMode('key');
  await shows('8 / 6');
  assert.equal((await screen()).trimEnd(),
               `${prompt}\n2 4 3 9 5 10\n${MCM_LINE(6)}\n${RESULT_LINE(8, 6)}`);
  assert.equal(await guidance(), keyGuidance);
  await endWithTheKeyA();
  await shows(`8 / 6\n${endLine(97)}`);
  assert.equal(await guidance(), endGuidance(97));
  // One announcement each time the program waits, in words for the ear;
  // the end said once.
  assert.deepEqual(await announcements(), [
    `${promptForListening} ${lineGuidance}`,
    `Il minimo comune multiplo delle frazioni è 6. La frazione risultante è 8 fratto 6. ${workingBelow} ${keyGuidance}`,
    endGuidance(97),
  ]);
});

test('the values over several lines, and Backspace while typing', async () => {
  await again();
  await typeLine('2');
  await typeLine('4 3');
  await page.keyboard.type('8');
  await page.keyboard.press('Backspace');
  await typeLine('9 5 10');
  await shows(RESULT_LINE(8, 6));
  await page.keyboard.press('KeyZ');
  assert.equal(await exitStatus(), 'z'.charCodeAt(0));
  assert.match(await screen(), /\n2\n4 3\n9 5 10\n/);
});

// Each case types `keys`, and then Backspace, with the screen and what the
// program reads equal after it.
const takenBack = [
  ['è, of several bytes', () => pressItalian('è')],
  ['a wide character', () => page.keyboard.type('中')],
  ['an emoji', () => page.keyboard.type('\u{1F600}')],
  ['Ctrl+H for Backspace', () => page.keyboard.type('7'), () => withModifier('Control', 'KeyH')],
];
for (const [name, type, backspace = () => page.keyboard.press('Backspace')] of takenBack) {
  test(`Backspace takes back ${name}, on the screen as in the program`, async () => {
    await again();
    await page.keyboard.type('1 2 1 3 1 6');
    await type();
    await page.keyboard.type('7');
    await backspace();
    await backspace();
    await typedLineIs('1 2 1 3 1 6');
    await page.keyboard.press('Enter');
    await shows(RESULT_LINE(6, 6));
    await endWithTheKeyA();
  });
}

test('the line being typed is the text area\'s text, for a screen reader, through Backspace and Ctrl+U', async () => {
  await again();
  await page.keyboard.type('1 2 1 3 1 7');
  assert.equal(await textArea(), '1 2 1 3 1 7');
  await page.keyboard.press('Backspace');
  assert.equal(await textArea(), '1 2 1 3 1 ');
  await withModifier('Control', 'KeyU');
  assert.equal(await textArea(), '');
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  assert.equal(await textArea(), '');
  await endWithTheKeyA();
});

test('the text area holds the line after every step: spaces, accented letters, Backspace, a tab pasted', async () => {
  await again();
  const steps = [
    [() => page.keyboard.type('1'), '1'],
    [() => page.keyboard.type(' '), '1 '],
    [() => pressItalian('è'), '1 è'],
    [() => page.keyboard.type('2'), '1 è2'],
    [() => page.keyboard.press('Backspace'), '1 è'],
    [() => page.keyboard.type(' '), '1 è '],
    [() => page.keyboard.press('Backspace'), '1 è'],
    [() => paste('3\t4'), '1 è3 4'],
  ];
  for (const [step, line] of steps) {
    await step();
    try {
      await page.waitForFunction((l) => document.querySelector('.xterm-helper-textarea').value === l,
                                 {timeout: patience}, line);
    } catch {
      const held = await page.evaluate(() => document.querySelector('.xterm-helper-textarea').value);
      assert.fail(`the text area holds ${JSON.stringify(held)}, the line is ${JSON.stringify(line)}`);
    }
  }
  await withModifier('Control', 'KeyC');
  await exitStatus();
});

test('Backspace takes back a whole character of several bytes', async () => {
  await again();
  await page.keyboard.type('1 2 1 3 1 6');
  await pressItalian('è');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await shows(RESULT_LINE(6, 6));
  await endWithTheKeyA();
});

test('a refused input gets its message and status 1, with no key wait, and the message is said with the end',
     async () => {
  await again();
  await typeLine('1 0 1 1 1 1');
  assert.equal(await exitStatus(), 1);
  await shows("Errore: il denominatore della prima frazione e' zero.");
  assert.deepEqual((await announcements()).slice(1),
                   [`Errore: il denominatore della prima frazione è zero. ${endGuidance(1)}`]);
});

test('Ctrl+D on an empty line ends the input, Ctrl+C the run', async () => {
  await again();
  await withModifier('Control', 'KeyD');
  assert.equal(await exitStatus(), 1);
  await shows("l'input e' finito prima del numeratore della prima frazione.");
  await again();
  await page.keyboard.type('1 2');
  await withModifier('Control', 'KeyC');
  assert.equal(await exitStatus(), 130);
});

test('Ctrl+D after a partial line passes the line on, and a second one ends the input', async () => {
  await again();
  await page.keyboard.type('1 2 1 3 1 6');
  await withModifier('Control', 'KeyD');
  await withModifier('Control', 'KeyD');
  await inMode('key');
  await shows(RESULT_LINE(6, 6));
  await page.keyboard.press('KeyB');
  assert.equal(await exitStatus(), 98);
});

// ---- an honest line ----

test('Ctrl+U, and keys without a character, never leave the screen and the line apart', async () => {
  await again();
  await page.keyboard.type('9 è 9');
  await withModifier('Control', 'KeyU');  // the line cleared
  await page.keyboard.type('1 2 1 3 1 7');
  for (const key of ['ArrowLeft', 'Home', 'Delete', 'ArrowUp', 'PageUp', 'F2', 'End']) {
    await page.keyboard.press(key);
  }
  await page.keyboard.press('Backspace');
  await page.keyboard.type('6');
  await page.keyboard.press('Enter');
  await shows(RESULT_LINE(6, 6));
  assert.match(await screen(), /\n1 2 1 3 1 6\n/);
  await endWithTheKeyA();
});

// Whether the browser was left to act on the next press of `key`: the page
// did not take it.
async function leftToTheBrowser(key, press) {
  await page.evaluate((k) => {
    window.keyLeftToTheBrowser = null;
    const input = document.querySelector('.xterm-helper-textarea');
    input.addEventListener('keydown', function seen(event) {
      if (event.key !== k) return;
      window.keyLeftToTheBrowser = !event.defaultPrevented;
      input.removeEventListener('keydown', seen);
    });
  }, key);
  await press();
  await page.waitForFunction(() => window.keyLeftToTheBrowser !== null, {timeout: patience});
  return page.evaluate(() => window.keyLeftToTheBrowser);
}

test('Tab and Shift+Tab are left to the browser while the values are typed, and leave the line as it was',
     async () => {
  await again();
  await page.keyboard.type('1 2 1 3 1 6');
  assert.equal(await leftToTheBrowser('Tab', () => withModifier('Shift', 'Tab')), true, 'Shift+Tab');
  // The page would bring the focus back in a task of its own, queued as the
  // focus went: one queued now runs after it.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve)));
  assert.equal(await typingGoesToTheTerminal(), false, 'the focus came back to the terminal after Shift+Tab');
  await page.click('#terminal');
  assert.equal(await leftToTheBrowser('Tab', () => page.keyboard.press('Tab')), true, 'Tab');
  await page.click('#terminal');
  await page.keyboard.press('Enter');
  await shows(RESULT_LINE(6, 6));
  assert.match(await screen(), /\n1 2 1 3 1 6\n/);
  await page.keyboard.press('Tab');  // during the key wait, a key
  assert.equal(await exitStatus(), 9);
});

test('once the run has ended, Tab and Shift+Tab leave the terminal: Ricomincia is reached without a mouse', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await endWithTheKeyA();
  const onRicomincia = () => page.evaluate(() => document.activeElement.id === 'again');
  await withModifier('Shift', 'Tab');
  assert.equal(await typingGoesToTheTerminal(), true, 'Shift+Tab from Ricomincia went elsewhere');
  assert.equal(await leftToTheBrowser('Tab', () => page.keyboard.press('Tab')), true, 'Tab');
  assert.equal(await onRicomincia(), true, 'Tab from the terminal went elsewhere');
  await page.click('#terminal');
  assert.equal(await leftToTheBrowser('Tab', () => page.keyboard.press('Tab')), true, 'Tab after a click');
  assert.equal(await onRicomincia(), true, 'Tab after a click on the terminal went elsewhere');
  await page.keyboard.press('Enter');
  await newRun();
  await withModifier('Control', 'KeyC');
  await exitStatus();
});

test('a click on the page during a run leaves the typing with the terminal', async () => {
  await again();
  await page.keyboard.type('1 2 1');
  await page.click('h1');
  assert.equal(await typingGoesToTheTerminal(), true, 'a click on the title took the focus');
  await page.click('#again');  // disabled, it gets no click: the focus comes back
  await page.waitForFunction(() => document.activeElement === document.querySelector('.xterm-helper-textarea'),
                             {timeout: patience});
  await typeLine(' 3 1 6');
  await inMode('key');
  await endWithTheKeyA();
});

// ---- paste ----

test('Ctrl+V pastes the values, as the browser\'s own paste', async () => {
  await again();
  assert.equal(await leftToTheBrowser('v', () => paste('2 4 3 9\n5 10\n')), true,
               'Ctrl+V was kept from the browser');
  await shows(RESULT_LINE(8, 6));
  assert.match(await screen(), /\n2 4 3 9\n5 10\n/);
  await paste('x', ['Control', 'Shift']);  // during the key wait, no key
  await endWithTheKeyA();
});

test('a row of a spreadsheet pasted, its values separated by tabs, gives the sum', async () => {
  await again();
  await paste('2\t4\t3\t9\t5\t10\n');
  await shows(RESULT_LINE(8, 6));
  assert.match(await screen(), /\n2 4 3 9 5 10\n/);
  await endWithTheKeyA();
});

test('Ctrl+V with Caps Lock on still pastes', async () => {
  await again();
  assert.equal(await leftToTheBrowser('V', () => paste('1 2 1 3 1 6\n', ['Control'], 'V')), true,
               'Ctrl+V (V) was kept from the browser');
  await shows(RESULT_LINE(6, 6));
  await endWithTheKeyA();
});

test('a line begun before the key wait is the key', async () => {
  await again();
  await paste('1 2 1 3 1 6\nq');
  assert.equal(await exitStatus(), 'q'.charCodeAt(0));
});

test('a paste of a megabyte is refused as the program refuses it, and the page goes on', async () => {
  await again();
  await paste(`${'1'.repeat(1 << 20)}\n`);
  assert.equal(await exitStatus(), 1);
  await shows("e' fuori dall'intervallo");
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await endWithTheKeyA();
});

// ---- the key wait ----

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

// A line longer than the text area keeps: the text area holds its end,
// where the pupil types and a braille display reads.
test('the text area holds the end of a line longer than it keeps', async () => {
  await again();
  const line = `9${' 1'.repeat(6000)} 7`;
  await paste(line);
  await page.waitForFunction(() => document.querySelector('.xterm-helper-textarea').value.endsWith(' 7'),
                             {timeout: patience});
  assert.equal(await textArea(), line.slice(-10000));
  await withModifier('Control', 'KeyU');
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await endWithTheKeyA();
});

// The key that ended the last run, held until Ricomincia has the focus, goes
// up there, and xterm.js never sees it go up: text that an on-screen keyboard
// or dictation inserts without key events in the next run, started by a tap
// on Ricomincia, is typed all the same, as xterm.js is told at the run's
// start that the key went up.
test('after a key held past the end and a tap on Ricomincia, text inserted without key events is typed',
     {skip: !inChromium && 'only the DevTools protocol inserts text'}, async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await page.keyboard.down('KeyX');
  await exitStatus();
  await page.waitForFunction(() => document.activeElement === document.getElementById('again'), {timeout: patience});
  await page.keyboard.up('KeyX');
  await page.click('#again');
  await newRun();
  await withDevTools((client) => client.send('Input.insertText', {text: '1 2 1 3 1 6'}));
  await typedLineIs('1 2 1 3 1 6');
  await page.keyboard.press('Enter');
  await inMode('key');
  await endWithTheKeyA();
});

test('Ricomincia at once after the key shows nothing of the last run', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  // Ricomincia pressed the moment that it can be.
  await page.evaluate(() => {
    const button = document.getElementById('again');
    const observer = new MutationObserver(() => {
      if (button.disabled) return;
      observer.disconnect();
      button.click();
    });
    observer.observe(button, {attributes: true});
  });
  await page.keyboard.press('KeyA');
  await newRun();
  assert.equal(await page.evaluate(() => document.body.dataset.status), '');
  await withModifier('Control', 'KeyC');
  assert.equal(await exitStatus(), 130);
});

test('when Ricomincia can be pressed, the end line and the status are already on the page', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await page.evaluate(() => {
    const button = document.getElementById('again');
    window.seenWhenPressable = null;
    const observer = new MutationObserver(() => {
      if (button.disabled) return;
      observer.disconnect();
      window.seenWhenPressable = {rows: document.querySelector('.xterm-rows').textContent,
                                  status: document.body.dataset.status};
    });
    observer.observe(button, {attributes: true});
  });
  await page.keyboard.press('KeyA');
  await page.waitForFunction(() => window.seenWhenPressable !== null, {timeout: patience});
  const seen = await page.evaluate(() => window.seenWhenPressable);
  assert.ok(seen.rows.includes(endLine(97)), `the screen shows: ${seen.rows}`);
  assert.equal(seen.status, '97');
});

test('Space on Ricomincia starts a run, as Enter does', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await endWithTheKeyA();
  await page.keyboard.press(inChromium ? 'Space' : ' ');
  await newRun();
  await withModifier('Control', 'KeyC');
  await exitStatus();
});

test('a negative result is said with its sign', async () => {
  await again();
  await typeLine('-1 2 0 1 0 1');
  await inMode('key');
  assert.match((await announcements()).at(-1), /La frazione risultante è meno 1 fratto 2\./);
  await endWithTheKeyA();
});

test('the focus gone from the terminal mid-line and back finds the line in the text area', async () => {
  await again();
  await page.keyboard.type('1 2 1');
  await page.evaluate(() => {
    const input = document.querySelector('.xterm-helper-textarea');
    input.blur();
    input.focus();
  });
  assert.equal(await page.evaluate(() => document.querySelector('.xterm-helper-textarea').value), '1 2 1');
  await withModifier('Control', 'KeyC');
  await exitStatus();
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
  ['Ctrl+V', () => withModifier('Control', 'KeyV'), 22],
  ['Ctrl+Space', () => withModifier('Control', inChromium ? 'Space' : ' '), 0],
  ['Shift+Tab', () => withModifier('Shift', 'Tab'), 0],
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
    assert.equal(await guidance(), endGuidance(status));
    await shows(endLine(status));
  });
}

// ---- the working ----

// The working as the page shows it, or null while it shows none: each step's
// lines, as the words given beside their math; whether the math is drawn
// (each fraction's numerator above its denominator, every line in view of
// its box or reached by scrolling it); and the picture's caption.
const theWorking = () => page.evaluate(() => {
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

async function workingShown() {
  await page.waitForFunction(() => !document.getElementById('working').hidden, {timeout: patience});
  return theWorking();
}

// The worked sums, which the program's tests and the working's test read too:
// the page shows the working of each that the program does not refuse, every
// line of it heard as the table says, and none of a refused one.
const WORKED_SUMS = JSON.parse(readFileSync(new URL('../tests/support/worked_sums.json', import.meta.url), 'utf8'));
for (const {name, values, working, heard} of WORKED_SUMS) {
  test(`after ${values} the page shows the working of ${name}, or none where the program refuses the sum`,
       async () => {
    await again();
    await page.keyboard.type(values);
    assert.equal(await theWorking(), null, 'a working while the values are typed');
    await page.keyboard.press('Enter');
    if (!working) {
      assert.equal(await exitStatus(), 1);
      assert.equal(await theWorking(), null, 'a working for a refused sum');
      return;
    }
    const shown = await workingShown();
    await shows(RESULT_LINE(working.numerator, working.commonDenominator.value));
    assert.equal(shown.title, 'Il procedimento');
    assert.equal(shown.drawn, true, 'its fractions are not drawn as fractions');
    assert.deepEqual(shown.steps.flat(), heard);
    await endWithTheKeyA();
    assert.notEqual(await theWorking(), null, 'the working went at the end of the run');
  });
}

test('a refused input shows no working, and Ricomincia takes the last one away', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await workingShown();
  await endWithTheKeyA();
  await again();
  assert.equal(await theWorking(), null, 'the last run\'s working stayed');
  await typeLine('1 65536 1 65535 1 1');
  assert.equal(await exitStatus(), 1);
  assert.equal(await theWorking(), null, 'a working for a refused sum');
  await again();
  await typeLine('2 4 3 9 5 10');
  assert.ok((await workingShown()).steps.flat().includes('uguale 8 fratto 6, il risultato del programma.'),
            'the new run\'s working');
  await endWithTheKeyA();
});

test('the picture of equal parts where they fit, said in words; none where a value is negative', async () => {
  await again();
  await typeLine('2 4 3 9 5 10');
  assert.equal((await workingShown()).picture, 'Ogni striscia è l\'intero diviso in 6 parti uguali: 1 fratto 2 ' +
               'sono 3 parti, 1 fratto 3 sono 2 parti e 1 fratto 2 sono 3 parti; insieme sono 8 parti, cioè 8 fratto 6.');
  const strips = await page.evaluate(() => {
    const rects = (selector) => [...document.querySelectorAll(`#working ${selector}`)].map((r) => r.getBoundingClientRect());
    return {wholes: rects('.whole').length, shaded: rects('.shaded').map((r) => Math.round(r.width)),
            whole: Math.round(rects('.whole')[0].width)};
  });
  assert.equal(strips.wholes, 5, 'a strip for each fraction, two for the sum of 8/6');
  assert.deepEqual(strips.shaded.map((width) => Math.round(width * 6 / strips.whole)), [3, 2, 3, 6, 2]);
  await endWithTheKeyA();
  await again();
  await typeLine('-2 4 1 3 1 6');
  assert.equal((await workingShown()).picture, null, 'a picture with a negative fraction');
  await endWithTheKeyA();
});

test('the picture goes when its parts would be narrower than 8 pixels, and comes back with the room', async () => {
  await again();
  await typeLine('1 4 1 3 1 5');  // 60 parts: 480 pixels at least
  assert.notEqual((await workingShown()).picture, null, 'no picture at 1000 pixels');
  await page.setViewport({width: 400, height: 800});
  try {
    await page.waitForFunction(() => document.querySelector('#working .working-picture') === null, {timeout: patience});
  } finally {
    await page.setViewport({width: 1000, height: 800});
  }
  await page.waitForFunction(() => document.querySelector('#working .working-picture') !== null, {timeout: patience});
  await endWithTheKeyA();
});

test('Tab from Ricomincia reaches the working, which a keyboard can scroll', async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await workingShown();
  await endWithTheKeyA();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'working');
  await withModifier('Shift', 'Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
});

// ---- text without key events (Chromium's DevTools protocol sends it) ----

test('text inserted without key events, and an input method\'s, types the values and ends the wait',
     {skip: !inChromium && 'only the DevTools protocol inserts text'}, async () => {
  await again();
  await withDevTools(async (client) => {
    await client.send('Input.insertText', {text: '2 4 3 9 '});
    await client.send('Input.imeSetComposition', {text: '5 1', selectionStart: 3, selectionEnd: 3});
    await client.send('Input.imeSetComposition', {text: '5 10', selectionStart: 4, selectionEnd: 4});
    await client.send('Input.insertText', {text: '5 10'});
  });
  await shows('2 4 3 9 5 10');
  await page.keyboard.press('Enter');
  await shows(RESULT_LINE(8, 6));
  await inMode('key');
  await withDevTools((client) => client.send('Input.insertText', {text: 'k'}));
  assert.equal(await exitStatus(), 'k'.charCodeAt(0));
});

test('an input method\'s words, each committed by Space, type the values; a word is shown while composed',
     {skip: !inChromium && 'only the DevTools protocol composes'}, async () => {
  await again();
  await withDevTools(async (client) => {
    for (const word of ['2', '4', '3', '9', '5']) {
      await client.send('Input.imeSetComposition', {text: word, selectionStart: 1, selectionEnd: 1});
      await client.send('Input.insertText', {text: word});
      await page.keyboard.press('Space');
    }
    await client.send('Input.imeSetComposition', {text: '1', selectionStart: 1, selectionEnd: 1});
    await typedLineIs('2 4 3 9 5 1');
    await client.send('Input.imeSetComposition', {text: '10', selectionStart: 2, selectionEnd: 2});
    await typedLineIs('2 4 3 9 5 10');
    await client.send('Input.insertText', {text: '10'});
  });
  await page.keyboard.press('Enter');
  await shows(RESULT_LINE(8, 6));
  assert.match(await screen(), /\n2 4 3 9 5 10\n/);
  await endWithTheKeyA();
});

// Text as Android's keyboards send it, all in one task: a key down with
// the code 229 and no key, the text put into the input, its input event,
// the key up. Backspace, '\b', takes the last character out of the input,
// and Enter, '\n', comes as a line break inserted.
function typeAsAndroid(text) {
  return page.evaluate((t) => {
    const input = document.querySelector('.xterm-helper-textarea');
    const key = (type) => {
      const event = new KeyboardEvent(type, {key: 'Unidentified', bubbles: true, cancelable: true, composed: true});
      Object.defineProperty(event, 'keyCode', {value: 229});
      input.dispatchEvent(event);
    };
    key('keydown');
    const backspace = t === '\b';
    const enter = t === '\n';
    input.value = backspace ? input.value.slice(0, -1) : input.value + t;
    const typed = backspace ? {inputType: 'deleteContentBackward'}
        : enter ? {inputType: 'insertLineBreak'} : {inputType: 'insertText', data: t};
    input.dispatchEvent(new InputEvent('input', {...typed, bubbles: true, composed: true}));
    key('keyup');
  }, text);
}

test('Enter from an on-screen keyboard, a line break inserted, passes the line on and ends the wait', async () => {
  await again();
  await typeAsAndroid('1 2 1 3 1 6');
  await typedLineIs('1 2 1 3 1 6');
  await typeAsAndroid('\n');
  await inMode('key');
  await shows(RESULT_LINE(6, 6));
  await typeAsAndroid('\n');
  assert.equal(await exitStatus(), 13);
});

test('without JavaScript the page shows its message alone', {skip: !inChromium && 'JavaScript turned off through the DevTools protocol'},
     async () => {
  const bare = await browser.newPage();
  try {
    await bare.setJavaScriptEnabled(false);
    await bare.goto(pathToFileURL(pagePath).href);
    const seen = await bare.evaluate(() => ['terminal', 'again', 'guide'].map(
        (id) => getComputedStyle(document.getElementById(id)).display));
    assert.deepEqual(seen, ['none', 'none', 'none']);
    assert.match(await bare.evaluate(() => document.body.innerText), /Questa pagina ha bisogno di JavaScript/);
  } finally {
    await bare.close();
    await page.bringToFront();
  }
});

test('text from an Android keyboard types the values and ends the wait', async () => {
  await again();
  // Each word once the last is on the screen, as a user's words come.
  for (const [word, line] of [['1 ', '1'], ['2 ', '1 2'], ['1 3 ', '1 2 1 3'], ['1 7', '1 2 1 3 1 7'],
                              ['\b', '1 2 1 3 1'], ['6', '1 2 1 3 1 6']]) {
    await typeAsAndroid(word);
    await typedLineIs(line);
  }
  await page.keyboard.press('Enter');
  await inMode('key');
  await typeAsAndroid('k');
  assert.equal(await exitStatus(), 'k'.charCodeAt(0));
  assert.match(await screen(), /\n1 2 1 3 1 6\n/);
});

// ---- any screen ----

// Every character of the screen's rows inside the terminal's box, and a
// font that can be read.
async function everyCharacterInsideTheBox() {
  return page.evaluate(() => {
    const box = document.getElementById('terminal').getBoundingClientRect();
    const outside = [];
    for (const row of document.querySelectorAll('.xterm-rows > div')) {
      if (row.textContent.trim() === '') continue;
      const range = document.createRange();
      range.selectNodeContents(row);
      for (const rect of range.getClientRects()) {
        if (rect.width > 0 && (rect.left < box.left || rect.right > box.right)) outside.push(row.textContent);
      }
    }
    const font = parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize);
    return {outside: [...new Set(outside)], font};
  });
}

// Whether the element that `selector` finds, or the screen's row with
// `text`, is inside the window.
const inView = (selector, text) => page.evaluate((s, t) => {
  const element = t === undefined ? document.querySelector(s)
      : [...document.querySelectorAll(s)].find((row) => row.textContent.includes(t));
  const rect = element.getBoundingClientRect();
  return rect.top >= -1 && rect.bottom <= window.innerHeight + 1;  // to the pixel
}, selector, text);

// Where Ricomincia is in the window.
const buttonPlace = () => page.evaluate(() => {
  const {left, top} = document.getElementById('again').getBoundingClientRect();
  return {left, top};
});

const phone = {width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const turnedPhone = {...phone, width: 667, height: 375};
const screens = [
  ['a phone, 375 px wide', phone],
  ['a phone held sideways', turnedPhone],
  ['200 % zoom', {width: 640, height: 400, deviceScaleFactor: 2}],
  ['the narrowest, 320 px', {width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true}],
];
for (const [name, viewport] of screens) {
  test(`on ${name} every line is inside the terminal's box and in view`, async () => {
    await onAPageOfItsOwn(viewport, async () => {
      await showsPrompt();
      let seen = await everyCharacterInsideTheBox();
      assert.deepEqual(seen.outside, [], 'the prompt goes beyond the box');
      assert.ok(seen.font >= 14, `a font of ${seen.font} px`);
      await typeLine('1 0 1 1 1 1');
      await exitStatus();
      await showsWrapped("Errore: il denominatore della prima frazione e' zero.");
      assert.deepEqual((await everyCharacterInsideTheBox()).outside, [], 'the refusal goes beyond the box');
      await again();
      assert.ok(await inView('#terminal'), 'the new prompt is out of view');
      const place = await buttonPlace();
      await typeLine('2147483646 2147483647 0 1 0 1');
      await inMode('key');
      await showsWrapped(RESULT_LINE(2147483646, 2147483647));
      assert.deepEqual(await buttonPlace(), place, 'Ricomincia moved at the key wait');
      assert.ok(await inView('#guide'), 'what to do at the key wait is out of view');
      // From the m.c.m.'s line on, the program's: no number split between two rows.
      const rows = await page.evaluate(() => [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent));
      const results = rows.slice(rows.findIndex((row) => row.includes('m.c.m.')));
      for (let i = 1; i < results.length; ++i) {
        assert.ok(!(/\d$/.test(results[i - 1].trimEnd()) && /^\d/.test(results[i])),
                  `a number split between rows: ${JSON.stringify(results)}`);
      }
      assert.ok((await workingShown()).drawn, 'the working is not drawn');
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
                'the page scrolls sideways');
      await endWithTheKeyA();
      assert.deepEqual(await buttonPlace(), place, 'Ricomincia moved at the end');
      assert.ok(await inView('.xterm-rows > div', 'Fornisci'), 'the prompt is out of view');
      seen = await everyCharacterInsideTheBox();
      assert.deepEqual(seen.outside, [], 'the result goes beyond the box');
      assert.ok(await inView('.xterm-rows > div', 'terminato'), 'the end of the run is out of view');
      assert.ok(await inView('.xterm-rows > div', 'risultante'), 'the result is out of view');
      assert.ok(await inView('#again'), 'Ricomincia is out of view');
    });
  });
}

// What of the working stands beyond its section's sides, and whether the
// section scrolls sideways.
const workingCutOff = () => page.evaluate(() => {
  const section = document.getElementById('working');
  const {left, right} = section.getBoundingClientRect();
  const pieces = [...section.querySelectorAll('math, .note, h3, h4, p, svg')];
  return {
    outside: pieces.filter((piece) => {
      const box = piece.getBoundingClientRect();
      return box.left < left - 0.5 || box.right > right + 0.5;
    }).map((piece) => piece.textContent.slice(0, 60) || piece.tagName),
    scrolls: section.scrollWidth > section.clientWidth,
  };
});

// The longest lines of the working, on the narrowest screen and at 200 %:
// they break where a pupil breaks them, and every digit is in view.
for (const [name, viewport] of [screens[3], screens[2]]) {
  test(`on ${name} the longest workings are whole in view, without scrolling sideways`, async () => {
    await onAPageOfItsOwn(viewport, async () => {
      await showsPrompt();
      for (const values of ['1999 2000 1 1999 1 3', '1 30030 1 17 1 19', '-1 2147483646 1 2147483646 1 1',
                            '-2 4 1 3 1 6']) {
        await typeLine(values);
        await workingShown();
        assert.deepEqual(await workingCutOff(), {outside: [], scrolls: false}, `the working of ${values}`);
        await endWithTheKeyA();
        await again();
      }
    });
  });
}

// Whether the screen shows exactly `lines` (wrapped as the terminal's width
// has them) and has nothing that scrolled off it above.
const screenIsExactly = (lines) => page.waitForFunction((text) => {
  const viewport = document.querySelector('.xterm-viewport');
  return document.querySelector('.xterm-rows').innerText.replace(/\s/g, '') === text &&
      viewport.scrollHeight <= viewport.clientHeight;
}, {timeout: patience}, unwrapped(lines.join(''))).catch(async () => {
  assert.fail(`the screen is not ${JSON.stringify(lines)}; it shows:\n${await screen()}`);
});

test('a line taller than the screen, taken back across the top of the screen, is the line the program reads',
     async () => {
  await onAPageOfItsOwn({width: 360, height: 640, isMobile: true, hasTouch: true}, async () => {
    await showsPrompt();
    await paste('12 34 '.repeat(100));
    await showsWrapped('12 34 12 34 12 34');
    for (let i = 0; i < 594; ++i) await page.keyboard.press('Backspace');
    await page.keyboard.type(' 1 3 1 6');
    await screenIsExactly([prompt, '12 34  1 3 1 6']);
    assert.equal(await textArea(), '12 34  1 3 1 6');
    await page.keyboard.press('Enter');
    await showsWrapped(RESULT_LINE(87, 102));
    await endWithTheKeyA();
  });
});

test('after a turn of the phone during the key wait the screen shows each line once, every number whole',
     async () => {
  await onAPageOfItsOwn(turnedPhone, async () => {
    await showsPrompt();
    const values = '1 2147483646 1 2147483646 1 2147483646';
    await typeLine(values);
    await inMode('key');
    const lines = [prompt, values, MCM_LINE(2147483646),
                   RESULT_LINE(3, 2147483646)];
    const screenWidth = () => document.querySelector('.xterm-screen').getBoundingClientRect().width;
    for (const viewport of [phone, turnedPhone]) {
      const before = await page.evaluate(screenWidth);
      await page.setViewport(viewport);
      // The terminal has its new width, and has drawn the screen at it (at the next frame).
      await page.waitForFunction(`(${screenWidth})() !== ${before}`, {timeout: patience});
      await screen();
      await screenIsExactly(lines);
      const rows = await page.evaluate(() => [...document.querySelectorAll('.xterm-rows > div')].map((row) =>
        row.textContent));
      const results = rows.slice(rows.findIndex((row) => row.startsWith("L' m.c.m.")));
      assert.equal(results.filter((row) => row.includes('2147483646')).length, 2, rows.join('|'));
    }
    await endWithTheKeyA();
  });
});

test('on a narrow screen Backspace goes back across a wrapped row, and the line stays whole when the phone turns',
     async () => {
  await onAPageOfItsOwn(phone, async () => {
    await showsPrompt();
    const values = '0000000001 0000000002 0000000001 0000000003 0000000001 0000000007';
    await page.keyboard.type(values);
    const rowsOfTheLine = await page.evaluate(() =>
      [...document.querySelectorAll('.xterm-rows > div')].filter((row) => /0000/.test(row.textContent)).length);
    assert.ok(rowsOfTheLine >= 2, 'the line does not wrap');
    for (let i = 0; i < 11; ++i) await page.keyboard.press('Backspace');  // " 0000000007", over the row's end
    await page.setViewport(turnedPhone);
    await page.waitForFunction(() => window.innerWidth === 667, {timeout: patience});
    await page.keyboard.press('Backspace');
    await page.keyboard.type('1 6');
    await showsWrapped('0000000001 0000000002 0000000001 0000000003 0000000001 6');
    await page.setViewport(phone);
    await page.waitForFunction(() => window.innerWidth === 375, {timeout: patience});
    await page.keyboard.press('Enter');
    await showsWrapped(RESULT_LINE(6, 6));
    const shownLine = unwrapped('0000000001 0000000002 0000000001 0000000003 0000000001 6');
    assert.ok(unwrapped(await screen()).includes(`${shownLine}L'm.c.m.`), 'the line on the screen');
    await endWithTheKeyA();
  });
});

// Whether the terminal's columns fill its box: no wider than the box, and
// short of it by less than one column and the room that xterm.js keeps for
// its scroll bar (15 px where scroll bars take no room).
function columnsFillTheBox() {
  const box = document.getElementById('terminal');
  const style = getComputedStyle(box);
  const inner = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const viewport = document.querySelector('.xterm-viewport');
  const scrollbar = Math.max(viewport.offsetWidth - viewport.clientWidth, 15);
  const measure = document.querySelector('.xterm-char-measure-element');
  const cell = measure.getBoundingClientRect().width / measure.textContent.length;
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect().width;
  return screen <= inner + 0.5 && inner - scrollbar - screen < cell + 0.5;
}

test('the columns follow the window\'s width', async () => {
  assert.equal(await page.evaluate(columnsFillTheBox), true);
  for (const width of [400, 1000]) {
    await page.setViewport({width, height: 800});
    try {
      await page.waitForFunction(`window.innerWidth === ${width} && (${columnsFillTheBox})()`, {timeout: patience});
    } catch (error) {
      assert.fail(`at ${width} px the columns do not fill the terminal's box`);
    }
  }
});

// ---- for everyone ----

test('axe-core finds nothing wrong at the prompt, at the result and at the end', async () => {
  await again();
  assert.deepEqual(await axeViolations(), [], 'at the prompt');
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  assert.deepEqual(await axeViolations(), [], 'at the result');
  await page.keyboard.press('KeyA');
  await exitStatus();
  assert.deepEqual(await axeViolations(), [], 'at the end');
});

test('the prompt is in the screen reader\'s log as soon as it is on the screen', async () => {
  await again();
  assert.deepEqual(await announcements(), [`${promptForListening} ${lineGuidance}`]);
  assert.equal(await page.evaluate(() => document.querySelector('.xterm-helper-textarea').getAttribute('aria-label')),
               'Tastiera del programma: scrivi qui i numeri');
});

// The colours of the working and of its picture: its text, the page's
// background, a shaded part and the strips' outline.
const workingColours = () => page.evaluate(() => ({
  text: getComputedStyle(document.querySelector('#working h2')).color,
  background: getComputedStyle(document.body).backgroundColor,
  shaded: getComputedStyle(document.querySelector('#working .shaded')).fill,
  outline: getComputedStyle(document.querySelector('#working .whole')).stroke,
}));

test('the dark colour scheme, the working and its picture in it', {skip: !inChromium && 'emulated through the DevTools protocol'},
     async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await workingShown();
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
  try {
    const colours = await workingColours();
    assert.equal(colours.background, 'rgb(18, 18, 18)');
    assert.ok(contrast(colours.text, colours.background) >= 4.5, `the working's text in ${colours.text}`);
    // Parts and outlines are no text: 3:1 is what they need.
    assert.ok(contrast(colours.shaded, colours.background) >= 3, `the shaded parts in ${colours.shaded}`);
    assert.ok(contrast(colours.outline, colours.background) >= 3, `the outline in ${colours.outline}`);
  } finally {
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
  }
  const colours = await workingColours();
  assert.ok(contrast(colours.shaded, colours.background) >= 3, `the shaded parts in ${colours.shaded}, light`);
  assert.ok(contrast(colours.outline, colours.background) >= 3, `the outline in ${colours.outline}, light`);
  await endWithTheKeyA();
});

// The contrast of two colours given as rgb(r, g, b), by WCAG's formula.
function contrast(first, second) {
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

test('printed, the dialogue is dark on white and the controls are left out',
     {skip: !inChromium && 'print media emulated through the DevTools protocol'}, async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await shows(RESULT_LINE(6, 6));
  await workingShown();
  await page.emulateMediaType('print');
  try {
    const seen = await page.evaluate(() => ({
      text: getComputedStyle(document.querySelector('.xterm-rows span')).color,
      working: getComputedStyle(document.querySelector('#working math')).color,
      background: getComputedStyle(document.querySelector('.xterm-screen')).backgroundColor,
      button: getComputedStyle(document.getElementById('again')).display,
    }));
    assert.ok(contrast(seen.text, 'rgb(255, 255, 255)') >= 4.5, `text ${seen.text}`);
    assert.ok(contrast(seen.working, 'rgb(255, 255, 255)') >= 4.5, `the working in ${seen.working}`);
    assert.match(seen.background, /rgb\(255, 255, 255\)|rgba\(0, 0, 0, 0\)/);
    assert.equal(seen.button, 'none');
  } finally {
    await page.emulateMediaType(null);
  }
  // The printed page itself: its text, and the darkness of the result's letters.
  const folder = mkdtempSync(join(tmpdir(), 'somma-print-'));
  const pdf = join(folder, 'page.pdf');
  try {
    await page.pdf({path: pdf, printBackground: true});
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], {encoding: 'utf8'});
    assert.match(text, /La frazione risultante e':\s+6 \/ 6/);
    assert.match(text, /Il procedimento[\s\S]*Le frazioni e i loro minimi termini/, 'the working is not printed');
    assert.doesNotMatch(text, /Ricomincia/);
    const words = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], {encoding: 'utf8'});
    const box = words.match(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">risultante</)
        .slice(1).map((points) => Number(points) * 100 / 72);  // in pixels at 100 dpi
    execFileSync('pdftoppm', ['-gray', '-r', '100', '-f', '1', '-l', '1', pdf, join(folder, 'page')]);
    const [image] = readdirSync(folder).filter((name) => name.endsWith('.pgm'));
    const pgm = readFileSync(join(folder, image));
    const [header, width] = pgm.toString('latin1', 0, 20).match(/^P5\s+(\d+)\s+\d+\s+255\s/);
    let darkest = 255;
    for (let y = Math.floor(box[1]); y < Math.ceil(box[3]); ++y) {
      for (let x = Math.floor(box[0]); x < Math.ceil(box[2]); ++x) {
        darkest = Math.min(darkest, pgm[header.length + y * Number(width) + x]);
      }
    }
    // A grey of 118 on white is contrast 4.5:1.
    assert.ok(darkest <= 118, `the result is printed in a grey of ${darkest}`);
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
  await endWithTheKeyA();
});

test('printed, a line wider than the paper is printed whole',
     {skip: !inChromium && 'printing to a file through the DevTools protocol'}, async () => {
  await onAPageOfItsOwn({width: 1400, height: 800}, async () => {
    const folder = mkdtempSync(join(tmpdir(), 'somma-print-'));
    try {
      await showsPrompt();
      // Rows of the screen filled to their last column.
      const line = Array.from({length: 30}, (_, i) => 1000000000 + i).join(' ');
      await page.keyboard.type(line);
      await showsWrapped(line);
      const pdf = join(folder, 'page.pdf');
      // A paper on which the rows would be cut, even shrunk as a browser shrinks a page to fit.
      await page.pdf({path: pdf, format: 'A6'});
      // Each word on the paper, and the line's words in their order.
      const boxes = execFileSync('pdftotext', ['-bbox', pdf, '-'], {encoding: 'utf8'});
      const paperWidth = Number(boxes.match(/<page width="([\d.]+)"/)[1]);
      const words = [...boxes.matchAll(/xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</g)]
          .map(([, left, right, word]) => ({left: Number(left), right: Number(right), word}));
      const off = words.filter(({left, right}) => left < 0 || right > paperWidth).map(({word}) => word);
      assert.deepEqual(off, [], 'words beyond the paper\'s edge');
      assert.ok(words.map(({word}) => word).join('').includes(unwrapped(line)), 'the line is not printed whole');
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  });
});

// The working printed on A4 and on Letter, with the margins a browser prints
// with and with none: its words and its picture, drawn for a screen wider
// than the paper, inside the paper, clear of its edges.
test('printed on A4 and Letter, with margins and without, the working and its picture are inside the paper',
     {skip: !inChromium && 'printing to a file through the DevTools protocol'}, async () => {
  await again();
  await typeLine('1 4 1 3 1 5');  // 60 parts, drawn as wide as the screen
  await workingShown();
  await page.waitForFunction(() => document.querySelector('#working .working-picture') !== null, {timeout: patience});
  const folder = mkdtempSync(join(tmpdir(), 'somma-print-'));
  try {
    for (const [paper, margin] of [['A4', '0.4in'], ['Letter', '0.4in'], ['A4', '0'], ['Letter', '0']]) {
      const what = `${paper} with margins of ${margin}`;
      const pdf = join(folder, 'page.pdf');
      await page.pdf({path: pdf, format: paper, margin: {top: margin, right: margin, bottom: margin, left: margin}});
      const boxes = execFileSync('pdftotext', ['-bbox', pdf, '-'], {encoding: 'utf8'});
      const paperWidth = Number(boxes.match(/<page width="([\d.]+)"/)[1]);
      const off = [...boxes.matchAll(/xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</g)]
          .filter(([, left, right]) => Number(left) < 0 || Number(right) > paperWidth).map(([, , , word]) => word);
      assert.deepEqual(off, [], `words beyond the paper's edge, on ${what}`);
      assert.match(boxes, />procedimento</, `the working is not printed on ${what}`);
      // Every page as pixels: nothing drawn within a millimetre of the paper's sides.
      for (const name of readdirSync(folder).filter((file) => file.endsWith('.pgm'))) rmSync(join(folder, name));
      execFileSync('pdftoppm', ['-gray', '-r', '100', pdf, join(folder, 'page')]);
      for (const image of readdirSync(folder).filter((name) => name.endsWith('.pgm'))) {
        const pgm = readFileSync(join(folder, image));
        const [header, width, height] = pgm.toString('latin1', 0, 20).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
        const edge = 4;  // a millimetre at 100 dpi
        let drawn = 0;
        for (let y = 0; y < Number(height); ++y) {
          for (const x of [...Array(edge).keys()].flatMap((i) => [i, Number(width) - 1 - i])) {
            if (pgm[header.length + y * Number(width) + x] < 200) ++drawn;
          }
        }
        assert.equal(drawn, 0, `something drawn at the paper's side on ${image} of ${what}`);
      }
    }
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
  await endWithTheKeyA();
});

test('the terminal\'s scroll bar is drawn in the terminal\'s colours', async () => {
  const colours = await page.evaluate(() => getComputedStyle(document.querySelector('.xterm-viewport')).scrollbarColor);
  const [thumb, track] = colours.match(/rgba?\([^)]*\)/g) ?? [];
  assert.ok(thumb && track, `the scroll bar's colours: ${colours}`);
  assert.equal(track, 'rgb(0, 0, 0)');
  assert.ok(contrast(thumb, track) >= 3, `the scroll bar's thumb in ${thumb}`);
});

test('a monospace font named for each system, drawn with even cells; an icon inside the page', async () => {
  const widths = await page.evaluate(fontCellWidths);
  assert.ok(Math.max(...widths) - Math.min(...widths) < 0.5, `i, W and f take ${widths.join(', ')} px`);
  const seen = await page.evaluate(() => ({
    family: getComputedStyle(document.querySelector('.xterm-rows')).fontFamily,
    icon: document.querySelector('link[rel="icon"]').href,
  }));
  assert.match(seen.family, /^"DejaVu Sans Mono", Menlo, Consolas,.*monospace$/);
  assert.match(seen.icon, /^data:image\/svg\+xml,/);
});

test('the cursor and the working\'s picture are seen in forced colours',
     {skip: !inChromium && 'emulated through the DevTools protocol'}, async () => {
  await again();
  await typeLine('1 2 1 3 1 6');
  await workingShown();
  const {cursor, colours, outlines} = await withDevTools(async (client) => {
    await client.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'active'}]});
    try {
      return {cursor: await page.evaluate(() => {
        const style = getComputedStyle(document.querySelector('.xterm-cursor'));
        return {forced: matchMedia('(forced-colors: active)').matches, adjust: style.forcedColorAdjust,
                background: style.backgroundColor,
                screen: getComputedStyle(document.querySelector('.xterm-screen')).backgroundColor};
      }), colours: await workingColours(), outlines: await page.evaluate(async () => {
        // The working's section framed only while it has the focus, clear of its text.
        const section = document.getElementById('working');
        const outline = () => {
          const style = getComputedStyle(section);
          return {style: style.outlineStyle, offset: parseFloat(style.outlineOffset)};
        };
        const unfocused = outline();
        section.focus({focusVisible: true});
        const focused = outline();
        document.querySelector('.xterm-helper-textarea').focus();  // the key wait's again
        return {unfocused, focused};
      })};
    } finally {
      await client.send('Emulation.setEmulatedMedia', {features: []});
    }
  });
  assert.equal(outlines.unfocused.style, 'none', 'the working framed without the focus');
  assert.notEqual(outlines.focused.style, 'none', 'the working not framed with the focus');
  assert.ok(outlines.focused.offset >= 2, `the frame ${outlines.focused.offset} px from the text`);
  assert.equal(cursor.forced, true);
  assert.equal(cursor.adjust, 'none');
  assert.notEqual(cursor.background, 'rgba(0, 0, 0, 0)');
  assert.notEqual(cursor.background, cursor.screen);
  assert.ok(contrast(colours.shaded, colours.background) >= 3, `the shaded parts in ${colours.shaded}`);
  assert.ok(contrast(colours.outline, colours.background) >= 3, `the outline in ${colours.outline}`);
  await endWithTheKeyA();
});

// `use` given a tab of its own with the page, `script` run in it before the
// page's own; the test's page is in front again after.
async function inATabWith(script, use) {
  const tab = await openPage({before: (opened) => opened.evaluateOnNewDocument(script)});
  try {
    await use(tab);
  } finally {
    await tab.close();
    await page.bringToFront();
  }
}

test('the program is compiled once for the page, and each run is a new instance of it', () => inATabWith(() => {
  window.compiled = 0;
  window.instantiated = 0;
  const {compile, instantiate, Module, Instance} = WebAssembly;
  const counting = (counter) => ({construct: (made, given) => { ++window[counter]; return new made(...given); }});
  WebAssembly.compile = (...given) => { ++window.compiled; return compile(...given); };
  WebAssembly.Module = new Proxy(Module, counting('compiled'));
  WebAssembly.instantiate = (...given) => { ++window.instantiated; return instantiate(...given); };
  WebAssembly.Instance = new Proxy(Instance, counting('instantiated'));
}, async (counted) => {
  for (let run = 0; run < 2; ++run) {
    await counted.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: patience});
    await counted.keyboard.type('1 2 1 3 1 6\n');
    await counted.waitForFunction(() => document.body.dataset.mode === 'key', {timeout: patience});
    await counted.keyboard.press('KeyA');
    await counted.waitForFunction(() => document.body.dataset.mode === 'ended', {timeout: patience});
    await counted.click('#again');
  }
  await counted.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: patience});
  const counts = await counted.evaluate(() => [window.compiled, window.instantiated]);
  assert.equal(counts[0], 1, 'compiled');
  assert.ok(counts[1] >= 3, `instantiated ${counts[1]} times for three runs`);
}));

// A browser without WebAssembly: the Italian message says what to do.
test('without WebAssembly the page says so, in Italian', () => inATabWith(() => { delete globalThis.WebAssembly; },
  async (bare) => {
    await bare.waitForFunction(() => document.body.dataset.mode === 'cannot-run', {timeout: patience});
    const problem = await bare.evaluate(() => document.getElementById('problem').innerText);
    assert.match(problem, /non esegue WebAssembly.*un altro browser.*Windows o per Linux/s);
    assert.ok(await bare.evaluate(() => {
      const {width, height, top} = document.getElementById('problem').getBoundingClientRect();
      return width > 0 && height > 0 && top < window.innerHeight;
    }), 'the message is not seen');
  }));

// A browser that cannot decode base64 itself (before 2025) decodes the
// program by hand.
test('without Uint8Array.fromBase64 the program runs all the same', () => inATabWith(
  () => { delete Uint8Array.fromBase64; },
  async (older) => {
    await older.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: patience});
    await older.keyboard.type('1 2 1 3 1 6\n');
    await older.waitForFunction(() => document.querySelector('.xterm-rows').textContent.includes('6 / 6'),
                                {timeout: patience});
  }));

test('the page needs nothing but itself', {skip: !inChromium && 'the requests of a file are seen through the DevTools protocol'}, () => {
  assert.ok(requests.length > 0);
  assert.deepEqual(new Set(requests), new Set([pathToFileURL(pagePath).href]));
});
