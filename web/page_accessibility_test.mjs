// The page in a real browser: for everyone: a screen reader, colours, the font.
// The browser, the page and what a user does and sees are page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_accessibility_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {fontCellWidths} from './probes.mjs';
import {
  inChromium, page, usePage, screen, inMode, exitStatus,
  announcements, lineGuidance, promptForListening, again, typeLine, endWithTheKeyA,
  withDevTools, axeViolations, workingShown, contrast, workingColours,
} from './page_harness.mjs';

usePage();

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
