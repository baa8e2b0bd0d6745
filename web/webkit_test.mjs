// The page in WebKit, the engine of every iPad and iPhone: WebKitGTK's
// MiniBrowser driven by WebKitWebDriver over W3C WebDriver, under an X
// server (xvfb-run), with key events as WebDriver sends them. Each step
// waits for what the page shows.
//   SOMMA_PAGE=/path/to/somma-frazioni.html xvfb-run -a node --test webkit_test.mjs
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {afterAFrame, firstScreenShown, fontCellWidths, holdFrameCallbacks} from './probes.mjs';
import {MCM_LINE, PROMPT, RESULT_LINE, endLine} from './texts.mjs';
import {webKitSession} from './webdriver.mjs';

// The worked sums, as the program's tests and the page's read them.
const WORKED_SUMS = JSON.parse(readFileSync(new URL('../tests/support/worked_sums.json', import.meta.url), 'utf8'));

const pagePath = process.env.SOMMA_PAGE;
const patience = 20000;  // only a guard against a test that would hang

// WebDriver's names for the keys without a character.
const KEY = {
  enter: '\uE007', backspace: '\uE003', tab: '\uE004', escape: '\uE00C', up: '\uE013',
  shift: '\uE008', control: '\uE009',
};

let inSession;
let end;
const run = (script, ...args) => inSession('POST', '/execute/sync', {script, args});

// Waits until `holds` (a function's source, run in the page with `argument`)
// is true, checked at each frame that the page draws.
async function until(holds, argument, what) {
  const script = `const [argument, done] = arguments; const holds = ${holds};
    (function check() { if (holds(argument)) done(true); else requestAnimationFrame(check); })();`;
  try {
    await inSession('POST', '/execute/async', {script, args: [argument]});
  } catch (error) {
    assert.fail(`${what} never came; the screen shows:\n${await screenText()}\n(${error.message})`);
  }
}

// The screen's rows; none until the page has opened its terminal.
const screenText = () => run("return document.querySelector('.xterm-rows')?.innerText ?? ''");
const shows = (text) => until((t) => (document.querySelector('.xterm-rows')?.innerText ?? '').includes(t), text, text);
const inMode = (mode) => until((m) => document.body.dataset.mode === m, mode, `the mode ${mode}`);

async function exitStatus() {
  await inMode('ended');
  return Number(await run('return document.body.dataset.status'));
}

// Keys pressed one after another; a key in `held` stays down over them.
function press(keys, held = []) {
  const down = held.map((value) => ({type: 'keyDown', value}));
  const up = held.map((value) => ({type: 'keyUp', value})).reverse();
  const pressed = [...keys].flatMap((value) => [{type: 'keyDown', value}, {type: 'keyUp', value}]);
  return inSession('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions: [...down, ...pressed, ...up]}]});
}

const typeLine = (text) => press([...text, KEY.enter]);
const focused = () => run("const a = document.activeElement; return a.id || a.className || a.tagName;");

async function click(selector) {
  const element = await inSession('POST', '/element', {using: 'css selector', value: selector});
  await inSession('POST', `/element/${Object.values(element)[0]}/click`, {});
}

// ---- the runs ----

const prompt = PROMPT;

async function newRun() {
  await until((p) => (document.querySelector('.xterm-rows')?.innerText ?? '').replace(/\s/g, '') === p,
              prompt.replace(/\s/g, ''), 'the prompt alone');
  await inMode('line');
}

// A new run with Ricomincia, or on the page loaded again after a test that
// failed midway.
async function again() {
  if (await run("return document.getElementById('again').disabled")) {
    await inSession('POST', '/refresh', {});
  } else {
    await click('#again');
  }
  await newRun();
}

before(async () => {
  assert.ok(pagePath, 'SOMMA_PAGE names the page to test');
  ({inSession, end} = await webKitSession());
  await inSession('POST', '/timeouts', {script: patience});
  await inSession('POST', '/url', {url: pathToFileURL(pagePath).href});
  await newRun();
});

after(async () => {
  await end?.();
});

test('the whole dialogue, with the exact texts, in WebKit', async () => {
  await typeLine('2 4 3 9 5 10');
  await shows('8 / 6');
  await inMode('key');
  assert.equal((await screenText()).trimEnd(),
               `${prompt}\n2 4 3 9 5 10\n${MCM_LINE(6)}\n${RESULT_LINE(8, 6)}`);
  await press('a');
  assert.equal(await exitStatus(), 97);
  await shows(endLine(97));
  const said = await run("return [...document.getElementById('spoken').children].map((item) => item.textContent)");
  assert.match(said[1], /^Il minimo comune multiplo delle frazioni è 6\. La frazione risultante è 8 fratto 6\./);
});

test('Backspace and Ctrl+U leave the screen and the line alike', async () => {
  await again();
  await press('9 9');
  await press('u', [KEY.control]);
  await press([...'1 2 1 3 1 7', KEY.backspace, '6', KEY.enter]);
  await shows(RESULT_LINE(6, 6));
  assert.match(await screenText(), /\n1 2 1 3 1 6\n/);
  await press('z');
  assert.equal(await exitStatus(), 'z'.charCodeAt(0));
});

test('the text area holds the line after every step: a space, Backspace', async () => {
  await again();
  for (const [keys, line] of [['1', '1'], [' ', '1 '], ['2', '1 2'], [KEY.backspace, '1 '], [' ', '1  '],
                              [KEY.backspace, '1 ']]) {
    await press([keys]);
    await until((l) => document.querySelector('.xterm-helper-textarea').value === l, line,
                `the text area holding ${JSON.stringify(line)}`);
  }
  await press('c', [KEY.control]);
  await exitStatus();
});

// Puts `text` on the clipboard, and returns once the clipboard holds it:
// xclip's copy in the background, which stays to hand the text over until
// the X server ends, takes the clipboard after its first part has exited.
function toTheClipboard(text) {
  execFileSync('xclip', ['-selection', 'clipboard'], {input: text, stdio: ['pipe', 'ignore', 'ignore']});
  const holds = () => {
    try {
      return execFileSync('xclip', ['-selection', 'clipboard', '-o'],
                          {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
    } catch {
      return null;  // nothing on the clipboard yet
    }
  };
  const giveUp = Date.now() + patience;
  while (holds() !== text) {
    if (Date.now() > giveUp) assert.fail('the clipboard never held the text');
  }
}

test('Ctrl+V pastes what the clipboard holds', async () => {
  await again();
  toTheClipboard('2 4 3 9\n5 10\n');
  await press('v', [KEY.control]);
  await shows(RESULT_LINE(8, 6));
  assert.match(await screenText(), /\n2 4 3 9\n5 10\n/);
  await press('q');
  assert.equal(await exitStatus(), 'q'.charCodeAt(0));
});

test('a line taller than the screen, taken back across the top of the screen, is the line the program reads',
     async () => {
  const window = await inSession('GET', '/window/rect');
  // The narrowest that the browser's window is made, where the line is taller than the screen.
  await inSession('POST', '/window/rect', {width: 360, height: 640});
  try {
    await again();
    toTheClipboard('12 34 '.repeat(200));
    await press('v', [KEY.control]);
    await until((n) => document.querySelector('.xterm-helper-textarea').value.length === n, 1200, 'the paste');
    await press([...Array(1194).fill(KEY.backspace), ...' 1 3 1 6']);
    const line = '12 34  1 3 1 6';
    // The prompt and the line, and nothing that scrolled off above them.
    await until((text) => {
      const viewport = document.querySelector('.xterm-viewport');
      return document.querySelector('.xterm-rows').innerText.replace(/\s/g, '') === text &&
          viewport.scrollHeight <= viewport.clientHeight;
    }, `${prompt}${line}`.replace(/\s/g, ''), `the prompt and ${line} alone`);
    assert.equal(await run("return document.querySelector('.xterm-helper-textarea').value"), line);
    await press([KEY.enter]);
    await shows(RESULT_LINE(87, 102));
    await press('a');
    assert.equal(await exitStatus(), 97);
  } finally {
    await inSession('POST', '/window/rect', {width: window.width, height: window.height});
  }
});

// Each key during the wait, and its code as the exit status.
const keys = [
  ['a', ['a'], [], 97],
  ['Shift+a', ['a'], [KEY.shift], 65],
  ['Enter', [KEY.enter], [], 13],
  ['Esc', [KEY.escape], [], 27],
  ['Ctrl+C', ['c'], [KEY.control], 3],
  ['Tab', [KEY.tab], [], 9],
  ['Up', [KEY.up], [], 0],
];
for (const [name, pressed, held, status] of keys) {
  test(`the key ${name} gives ${status}`, async () => {
    await again();
    await typeLine('1 2 1 3 1 6');
    await inMode('key');
    await press(pressed, held);
    assert.equal(await exitStatus(), status);
  });
}

test('Tab leaves the terminal while the values are typed and once the run has ended; Ricomincia from the keyboard',
     async () => {
  await again();
  await press('1 2 1 3 1 6');
  // While typing, the button is disabled: Tab is left to the browser, which
  // has nothing more on the page to take the focus to.
  await run(`window.tabLeftToTheBrowser = null;
    document.querySelector('.xterm-helper-textarea').addEventListener('keydown', (event) => {
      if (event.key === 'Tab') window.tabLeftToTheBrowser = !event.defaultPrevented;
    }, {once: true});`);
  await press([KEY.tab]);
  await until(() => window.tabLeftToTheBrowser !== null, null, 'the Tab key');
  assert.equal(await run('return window.tabLeftToTheBrowser'), true, 'Tab was kept from the browser while typing');
  await click('#terminal');
  await press([KEY.enter]);
  await inMode('key');
  await press('x');
  assert.equal(await exitStatus(), 'x'.charCodeAt(0));
  assert.equal(await focused(), 'again');
  await press([KEY.tab], [KEY.shift]);
  assert.equal(await focused(), 'xterm-helper-textarea', 'Shift+Tab from Ricomincia');
  await press([KEY.tab]);
  assert.equal(await focused(), 'again', 'Tab stayed in the terminal after the end');
  await press([KEY.enter]);
  await newRun();
  await typeLine('1 2 1 3 1 6');
  await inMode('key');
  await press('y');
  assert.equal(await exitStatus(), 'y'.charCodeAt(0));
});

// The working as the page shows it, or null: its lines as their words, and
// whether every fraction of it is drawn with its numerator above its
// denominator; whether it has a picture.
const theWorking = () => run(`const section = document.getElementById('working');
  if (section.hidden) return null;
  const drawn = [...section.querySelectorAll('mfrac')].every((fraction) => {
    const [above, below] = [...fraction.children].map((term) => term.getBoundingClientRect());
    return above.height > 0 && above.bottom <= below.top + 1;
  });
  return {lines: [...section.querySelectorAll('.working-line .only-for-screen-readers')].map((line) => line.textContent),
          drawn, pictured: section.querySelector('.working-picture') !== null};`);

test('the working of the sum, drawn as MathML, with its picture where the values allow; Ricomincia clears it',
     async () => {
  await again();
  await typeLine('6 28 1 -9 5 1');
  await shows(RESULT_LINE(643, 126));
  await until(() => !document.getElementById('working').hidden, null, 'the working');
  const working = await theWorking();
  assert.equal(working.drawn, true, 'its fractions are not drawn as fractions');
  assert.equal(working.pictured, false, 'a picture with a negative term');
  assert.deepEqual(working.lines, WORKED_SUMS.find(({values}) => values === '6 28 1 -9 5 1').heard);
  await press('a');
  await exitStatus();
  await again();
  assert.equal(await theWorking(), null, 'the last run\'s working stayed');
  await typeLine('2 4 3 9 5 10');
  await until(() => !document.getElementById('working').hidden, null, 'the working');
  assert.equal((await theWorking()).pictured, true, 'no picture of 8/6');
  await press('a');
  await exitStatus();
});

// In the narrowest window, the longest workings break where a pupil breaks
// them: every digit in view, without scrolling sideways.
test('in the narrowest window the longest workings are whole in view, without scrolling sideways', async () => {
  const window = await inSession('GET', '/window/rect');
  await inSession('POST', '/window/rect', {width: 320, height: 640});
  try {
    for (const values of ['1999 2000 1 1999 1 3', '-1 2147483646 1 2147483646 1 1']) {
      await again();
      await typeLine(values);
      await until(() => !document.getElementById('working').hidden, null, 'the working');
      assert.deepEqual(await run(`const section = document.getElementById('working');
        const {left, right} = section.getBoundingClientRect();
        return {outside: [...section.querySelectorAll('math, .note, h3, p')].filter((piece) => {
          const box = piece.getBoundingClientRect();
          return box.left < left - 0.5 || box.right > right + 0.5;
        }).map((piece) => piece.textContent.slice(0, 60)), scrolls: section.scrollWidth > section.clientWidth};`),
                       {outside: [], scrolls: false}, `the working of ${values}`);
      await press('a');
      await exitStatus();
    }
  } finally {
    await inSession('POST', '/window/rect', {width: window.width, height: window.height});
  }
});

test('the terminal\'s font draws every character in an even cell', async () => {
  const widths = await run(`return (${fontCellWidths})();`);
  assert.ok(Math.max(...widths) - Math.min(...widths) < 0.5, `i, W and f take ${widths.join(', ')} px`);
  assert.doesNotMatch(await screenText(), /f razioni/);
});

// The page draws the terminal's first screen itself, before the terminal
// is made: the terminal takes its place without a pixel changing. The page
// is a copy that holds its frame callbacks from its first script on, and
// shows nothing around the terminal, not even the focus's outline; the
// window is taken whole (WebKitWebDriver's picture of one element is not of
// its place).
test('the first screen is drawn as the terminal then draws it', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'somma-webkit-'));
  const copy = join(folder, 'somma-frazioni.html');
  writeFileSync(copy, readFileSync(pagePath, 'utf8').replace('<head>', () => `<head>
    <script>(${holdFrameCallbacks})();</script>
    <style>main > :not(#terminal) { visibility: hidden !important; } #terminal { outline: none !important; }</style>`));
  try {
    await inSession('POST', '/url', {url: pathToFileURL(copy).href});
    // Each check a task of its own: the frames' callbacks are held.
    await inSession('POST', '/execute/async', {args: [], script: `const done = arguments[0];
      (function check() {
        if ((${firstScreenShown})()) done(true);
        else setTimeout(check, 10);
      })();`});
    const first = await inSession('GET', '/screenshot');
    await run('window.letFramesRun();');
    await inMode('line');
    await inSession('POST', '/execute/async', {args: [], script: `(${afterAFrame})().then(arguments[0]);`});
    assert.ok((await inSession('GET', '/screenshot')) === first, 'the terminal looks otherwise than its first screen');
  } finally {
    await inSession('POST', '/url', {url: pathToFileURL(pagePath).href});
    rmSync(folder, {recursive: true, force: true});
  }
  await newRun();
});
