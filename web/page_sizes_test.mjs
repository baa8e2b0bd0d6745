// The page in a real browser: every screen size, a phone turned, 200 % zoom.
// The browser, the page and what a user does and sees are page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_sizes_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {MCM_LINE, RESULT_LINE} from './texts.mjs';
import {
  patience, page, openPage, usePage, screen, unwrapped, showsWrapped,
  inMode, exitStatus, textArea, prompt, showsPrompt, again,
  onAPageOfItsOwn, typeLine, endWithTheKeyA, paste, workingShown, untilTheFirstScreen,
} from './page_harness.mjs';
import {afterAFrame, holdFrameCallbacks} from './probes.mjs';

usePage();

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

// Every width that the terminal's screen was given once its cells were
// measured, from the page's start, each change as it was made (so also two
// in one task: each change's value is the next one's old value).
function watchTheScreensWidth() {
  window.screenWidths = [];
  const widthIn = (style) => /(?:^|;)\s*width:\s*([^;]+)/.exec(style ?? '')?.[1];
  const seen = (width) => {
    if (width !== undefined && width !== '0px' && width !== window.screenWidths.at(-1)) window.screenWidths.push(width);
  };
  new MutationObserver((changes) => {
    const screens = changes.filter(({target}) => target.classList?.contains('xterm-screen'));
    for (const {oldValue} of screens) seen(widthIn(oldValue));
    if (screens.length > 0) seen(widthIn(screens[0].target.getAttribute('style')));
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ['style'], attributeOldValue: true});
}

// The page draws the terminal's first screen itself, before the terminal
// is made: the terminal takes its place without a pixel changing.
test('on every screen the first screen is drawn as the terminal then draws it', async () => {
  for (const viewport of [{width: 1000, height: 800}, phone, screens[3][1]]) {
    const tab = await openPage({viewport, before: (opened) => opened.evaluateOnNewDocument(holdFrameCallbacks)});
    try {
      await untilTheFirstScreen(tab);
      const box = await tab.$('#terminal');
      const first = await box.screenshot();
      await tab.evaluate(() => window.letFramesRun());
      await tab.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: patience});
      await tab.evaluate(afterAFrame);
      assert.ok((await box.screenshot()).equals(first), `at ${JSON.stringify(viewport)} the terminal looks otherwise`);
    } finally {
      await tab.close();
    }
  }
  await page.bringToFront();
});

test('on every screen the terminal is drawn at the size that it fits to from its first frame', async () => {
  for (const viewport of [...screens.map(([, given]) => given), {width: 1000, height: 800}, {width: 555, height: 420}]) {
    const tab = await openPage({viewport, before: (opened) => opened.evaluateOnNewDocument(watchTheScreensWidth)});
    try {
      await tab.waitForFunction(() => document.body.dataset.mode === 'line', {timeout: patience});
      // Once the page has looked again at the terminal's box, after its first frames.
      const widths = await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(
          () => requestAnimationFrame(() => setTimeout(() => resolve(window.screenWidths)))))));
      assert.equal(widths.length, 1, `at ${JSON.stringify(viewport)} the terminal was drawn at ${widths.join(', then ')}`);
    } finally {
      await tab.close();
    }
  }
  await page.bringToFront();
});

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
