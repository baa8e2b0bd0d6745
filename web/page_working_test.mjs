// The page in a real browser: the working under the terminal. The browser, the
// page and what a user does and sees are page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_working_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {RESULT_LINE} from './texts.mjs';
import {
  patience, page, usePage, shows, exitStatus, again,
  typeLine, endWithTheKeyA, withModifier, theWorking, workingShown,
} from './page_harness.mjs';

usePage();

// ---- the working ----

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
