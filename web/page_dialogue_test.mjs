// The page in a real browser: the dialogue, its texts and the program in the
// page. The browser, the page and what a user does and sees are
// page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_dialogue_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {MCM_LINE, RESULT_LINE, endLine} from './texts.mjs';
import {
  pagePath, inChromium, patience, page, requests,
  openPage, usePage, screen, shows, typedLineIs, inMode,
  exitStatus, guidance, announcements, textArea, prompt, lineGuidance,
  keyGuidance, endGuidance, promptForListening, workingBelow, again, typeLine,
  pressItalian, endWithTheKeyA, withModifier, paste, untilTheFirstScreen,
} from './page_harness.mjs';
import {holdFrameCallbacks} from './probes.mjs';

usePage();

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

// A page that says it takes the values has its terminal take the keys: the
// first are not lost to the page around it.
test('the first run takes lines once typing goes to the terminal', () => inATabWith(() => {
  new MutationObserver((changes, observer) => {
    if (document.body?.dataset.mode !== 'line') return;
    observer.disconnect();
    window.typingAtLine = document.activeElement?.className ?? null;
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-mode']});
}, async (watched) => {
  await watched.waitForFunction(() => window.typingAtLine !== undefined, {timeout: patience});
  assert.equal(await watched.evaluate(() => window.typingAtLine), 'xterm-helper-textarea');
}));

// The page's first frames need not wait for the program: what it writes
// before it first waits is on the screen before it is even compiled.
test('the prompt is drawn before the program is compiled', () => inATabWith(
  `(${(promptText) => {
    window.framesWithThePrompt = 0;
    (function count() {
      requestAnimationFrame(() => {
        // Once the frame is drawn.
        setTimeout(() => {
          if (document.querySelector('.xterm-rows')?.textContent.includes(promptText)) ++window.framesWithThePrompt;
        });
        count();
      });
    })();
    const {compile} = WebAssembly;
    WebAssembly.compile = (...given) => {
      window.framesBeforeTheProgram ??= window.framesWithThePrompt;
      return compile(...given);
    };
  }})(${JSON.stringify(prompt)})`,
  async (watched) => {
    await watched.waitForFunction(() => window.framesBeforeTheProgram !== undefined, {timeout: patience});
    assert.ok(await watched.evaluate(() => window.framesBeforeTheProgram) >= 1);
  }));

// Keys typed as soon as the prompt is on the screen, before the terminal
// is made, are the first run's first.
test('keys typed before the terminal is made are the first run\'s', () => inATabWith(holdFrameCallbacks,
  async (early) => {
    await untilTheFirstScreen(early);
    await early.keyboard.type('1 2 1 3 1 7');
    await early.keyboard.press('Backspace');
    await early.keyboard.type('6\n');
    await early.evaluate(() => window.letFramesRun());
    await early.waitForFunction(() => document.body.dataset.mode === 'key', {timeout: patience});
    await early.waitForFunction((result) => document.querySelector('.xterm-rows').textContent.includes(result),
                                {timeout: patience}, RESULT_LINE(6, 6));
  }));

// What the page shows ahead of the program is checked against what the
// program writes: a page built with another opening does not show both.
test('a page whose opening is not the program\'s does not run it', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'somma-page-'));
  const copy = join(folder, 'somma-frazioni.html');
  const built = readFileSync(pagePath, 'utf8');
  const opening = /const PROGRAM_OPENING = "(?:[^"\\]|\\.)*";/;
  assert.match(built, opening);
  writeFileSync(copy, built.replace(opening, 'const PROGRAM_OPENING = "Scrivi tre frazioni:\\n";'));
  const tab = await openPage({path: copy});
  try {
    await tab.waitForFunction(() => document.body.dataset.mode === 'cannot-run', {timeout: patience});
  } finally {
    await tab.close();
    rmSync(folder, {recursive: true, force: true});
    await page.bringToFront();
  }
});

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
