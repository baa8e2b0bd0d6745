// The page in a real browser: the key wait, its keys, the end and Ricomincia.
// The browser, the page and what a user does and sees are page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_key_wait_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {endLine} from './texts.mjs';
import {
  inChromium, patience, page, usePage, shows, typedLineIs,
  inMode, exitStatus, guidance, announcements, textArea, endGuidance,
  newRun, again, typeLine, pressItalian, endWithTheKeyA, withModifier,
  withDevTools, paste,
} from './page_harness.mjs';

usePage();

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
