// The page in a real browser: the page printed. The browser, the page and what
// a user does and sees are page_harness.mjs's.
//   SOMMA_PAGE=/path/to/somma-frazioni.html SOMMA_BROWSER=chromium|firefox node --test page_print_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {RESULT_LINE} from './texts.mjs';
import {
  inChromium, patience, page, usePage, unwrapped, shows,
  showsWrapped, inMode, showsPrompt, again, onAPageOfItsOwn, typeLine,
  endWithTheKeyA, workingShown, contrast,
} from './page_harness.mjs';

usePage();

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
