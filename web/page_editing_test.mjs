// The page in a real browser: the line as it is typed, edited, pasted and
// inserted. The browser, the page and what a user does and sees are
// page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_editing_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {pathToFileURL} from 'node:url';
import {RESULT_LINE} from './texts.mjs';
import {
  pagePath, inChromium, patience, browser, page, usePage,
  screen, shows, typedLineIs, inMode, exitStatus, typingGoesToTheTerminal,
  newRun, again, typeLine, endWithTheKeyA, withModifier, withDevTools,
  paste,
} from './page_harness.mjs';

usePage();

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
