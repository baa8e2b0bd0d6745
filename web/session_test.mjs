// The line discipline without a browser: a session echoes into xterm.js's
// own terminal, headless, drawing with the session's width rule as the page
// has it draw, so that each case compares the screen with the line that the
// program reads; and what a screen reader is told of the program's lines.
//   node --test session_test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import {Session} from './session.mjs';
import {Narrator} from './spoken.mjs';
import {GUIDANCE, MCM_FOR_LISTENING, PROMPT_FOR_LISTENING, RESULT_FOR_LISTENING, RESULT_LINE,
  WORKING_BELOW} from './texts.mjs';
import {cells, unicodeWidths} from './widths.mjs';

const {Terminal} = createRequire(import.meta.url)('@xterm/headless');

const decoder = new TextDecoder();

// A terminal of `columns` columns and `rows` rows, drawing with the width rule.
function headlessTerminal(columns, rows) {
  const term = new Terminal({cols: columns, rows, allowProposedApi: true, scrollback: 1000});
  term.unicode.register(unicodeWidths);
  term.unicode.activeVersion = unicodeWidths.version;
  return term;
}

// A session on a terminal of `columns` columns and `rows` rows, and what a
// screen reader was told of it.
function terminalWithSession(columns, rows = 24) {
  const term = headlessTerminal(columns, rows);
  const said = [];
  const narrator = new Narrator((sentences) => said.push(sentences));
  const session = new Session({
    show: (text) => term.write(text),
    wrote: (text) => narrator.wrote(text),
    waiting: (mode) => narrator.waiting(mode),
    columns,
    rows,
  });
  return {term, session, said, narrator};
}

// Everything drawn so far.
const drawn = (term) => new Promise((resolve) => term.write('', resolve));

// The screen's text as lines: wrapped rows joined, only the cells that hold
// a character (a wide one's second cell and blanked cells hold none).
function screenLines(term) {
  const buffer = term.buffer.active;
  const lines = [];
  for (let y = 0; y < buffer.length; ++y) {
    const row = buffer.getLine(y);
    let text = '';
    for (let x = 0; x < term.cols; ++x) text += row.getCell(x)?.getChars() ?? '';
    if (row.isWrapped) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The program's next line, as it reads it.
async function programReads(session) {
  const bytes = await session.readInput(1 << 20);
  return decoder.decode(bytes);
}

const CJK = '中';
const EMOJI = '\u{1F600}';

// Each case types `keys` (at `columns` columns, resized to `resized` after
// `before` was typed); the screen then shows `line`, which is what the
// program reads after Enter.
const editing = [
  {name: 'Backspace', keys: '1 2x\x7f', line: '1 2'},
  {name: 'Ctrl+H as Backspace', keys: '1 2x\b', line: '1 2'},
  {name: 'Ctrl+U', keys: '9 9 9\x151 2', line: '1 2'},
  {name: 'è, several bytes, taken back whole', keys: '1 2è\x7f', line: '1 2'},
  {name: 'a wide character', keys: `1 ${CJK}\x7f2`, line: '1 2'},
  {name: 'an emoji', keys: `1 2${EMOJI}\x7f 3`, line: '1 2 3'},
  {name: 'a wide character that does not fit at the end of a row', columns: 10,
   keys: `123456789${CJK}\x7f\x7f0`, line: '123456780'},
  {name: 'a wide character after one at the end of a row', columns: 10,
   keys: `123456789${CJK}${CJK}\x7f\x7f`, line: '123456789'},
  {name: 'Backspace back across a wrapped row', columns: 10,
   keys: '1 2 1 3 1 6 7\x7f\x7f\x7f\x7f', line: '1 2 1 3 1'},
  {name: 'a row filled to its last column, then Backspace', columns: 10,
   keys: '1234567890\x7f', line: '123456789'},
  {name: 'one character past a full row, Backspace and one more', columns: 10,
   keys: '1234567890X\x7fY', line: '1234567890Y'},
  {name: 'Ctrl+U over three rows', columns: 10, keys: `${'1 '.repeat(14)}\x155`, line: '5'},
  {name: 'marks and control characters left out', keys: '1\u0301 \x01\x1b[D2', line: '1 2'},
  {name: 'a narrower terminal, then Backspace', columns: 40, resized: 23,
   before: '2147483646 2147483647 10 5 15 2', keys: '\x7f\x7f\x7f7', line: '2147483646 2147483647 10 5 17'},
  {name: 'a wider terminal, then Backspace', columns: 12, resized: 30,
   before: '2147483646 2147483647 10 5', keys: '\x7f\x7f\x7f7', line: '2147483646 2147483647 17'},
  {name: 'a turned phone, wide characters at the rows\' ends', columns: 11, resized: 7,
   before: `1${CJK}${CJK}${CJK}${CJK}${CJK}${CJK}${CJK}`, keys: '\x7f\x7f\x7f2', line: `1${CJK}${CJK}${CJK}${CJK}2`},
];

for (const {name, columns = 80, resized, before = '', keys, line} of editing) {
  test(`the screen shows the line that the program reads: ${name}`, async () => {
    const {term, session} = terminalWithSession(columns);
    session.type(before);
    if (resized !== undefined) {
      const {before: blanked, after} = session.resize(resized, 24);
      term.write(blanked, () => term.resize(resized, 24));
      term.write(after);
    }
    session.type(keys);
    await drawn(term);
    assert.deepEqual(screenLines(term), [line]);
    session.type('\r');
    assert.equal(await programReads(session), `${line}\n`);
  });
}

// A line of several screens on a phone's terminal, 34 columns by 16 rows,
// under the prompt: the edits reach rows that have scrolled off the top of
// the screen, where the cursor cannot go.
const PROMPT = 'Fornisci 3 frazioni da sommare (num  den):';
const LONG = '12 34 '.repeat(100);
const tallLines = [
  {name: 'Backspace back across the top of the screen', keys: `${'\x7f'.repeat(594)} 1 3 1 6`,
   line: '12 34  1 3 1 6'},
  {name: 'Ctrl+U', keys: '\x155 6', line: '5 6'},
  {name: 'Backspace to the start, and a new line', keys: `${'\x7f'.repeat(600)}1 2`, line: '1 2'},
  {name: 'a narrower terminal, then Backspace across its top', resized: [20, 10],
   keys: `${'\x7f'.repeat(590)}7`, line: '12 34 12 37'},
  {name: 'a wider terminal, then Ctrl+U', resized: [80, 6], keys: '\x159', line: '9'},
];

for (const {name, resized, keys, line} of tallLines) {
  test(`a line taller than the screen: ${name}, and the screen shows the line that the program reads`, async () => {
    const {term, session} = terminalWithSession(34, 16);
    session.write(new TextEncoder().encode(`${PROMPT}\n`));
    session.type(`\x1b[200~${LONG}\x1b[201~`);
    await drawn(term);
    assert.deepEqual(screenLines(term), [PROMPT, LONG], 'the paste');
    if (resized !== undefined) {
      const {before, after} = session.resize(...resized);
      term.write(before, () => term.resize(...resized));
      term.write(after);
      await drawn(term);
      // Of a line taller than the screen, the screen shows its end, and
      // nothing that is not the line.
      const shown = screenLines(term).join('');
      assert.ok(LONG.endsWith(shown), `after the resize: ${shown}`);
    }
    for (const key of keys) session.type(key);
    await drawn(term);
    assert.deepEqual(screenLines(term), [PROMPT, line]);
    session.type('\r');
    assert.equal(await programReads(session), `${line}\n`);
  });
}

test('a character beyond 16 bits typed in its two halves, as Firefox types an emoji, is one character', async () => {
  const {term, session} = terminalWithSession(80);
  session.type('1 2');
  for (const half of EMOJI.split('')) session.type(half);
  session.type('7');
  session.type('\x7f');
  session.type('\x7f');
  session.type(EMOJI.split('')[1]);  // a half alone is no character
  await drawn(term);
  assert.deepEqual(screenLines(term), ['1 2']);
  session.type('\r');
  assert.equal(await programReads(session), '1 2\n');
});

// The screen's rows as they are, a wrapped line's rows apart; `marked`, each
// after '+' if it goes on from the row before (wrapped), '|' if not.
function screenRows(term, marked = false) {
  const buffer = term.buffer.active;
  const rows = [];
  for (let y = 0; y < buffer.length; ++y) {
    const row = buffer.getLine(y);
    rows.push(`${marked ? (row.isWrapped ? '+' : '|') : ''}${row.translateToString(true)}`);
  }
  while (rows.length > 0 && /^[+|]?$/.test(rows[rows.length - 1])) rows.pop();
  return rows;
}

test('no number of the program is split across two rows, however narrow the terminal', async () => {
  const lines = ["L' m.c.m. delle frazioni e': 2147483646", "La frazione risultante e':  1431655765 / 2147483646"];
  for (const columns of [34, 30, 20, 12, 10]) {  // at 10, a number exactly a row long, begun mid-row
    const {term, session} = terminalWithSession(columns);
    session.write(new TextEncoder().encode(`${lines[0]}\n${lines[1]}`));
    await drawn(term);
    const rows = screenRows(term);
    for (const number of ['2147483646', '1431655765']) {
      assert.ok(rows.some((row) => row.includes(number)), `${number} split at ${columns} columns: ${JSON.stringify(rows)}`);
    }
    assert.equal(rows.join('').replace(/\s/g, ''), lines.join('').replace(/\s/g, ''), 'the text changed');
  }
});

test('of a line longer than the text area keeps, the text area is given its end, where it is typed', () => {
  const session = new Session({show: () => {}});
  session.type(`9${' 1'.repeat(6000)} 7`);
  assert.equal(session.lineText(10000), `${' 1'.repeat(6000)} 7`.slice(-10000));
  assert.equal(session.lineText().length, 12003);
});

test('the typed line after a number moved to the next row is still the line the program reads', async () => {
  const {term, session} = terminalWithSession(20);
  session.write(new TextEncoder().encode('Fornisci il: 2147483646\n'));
  session.type('1 2 1 3 1 6\x7f7');
  await drawn(term);
  assert.deepEqual(screenLines(term), ['Fornisci il: ', '2147483646', '1 2 1 3 1 7']);
  session.type('\r');
  assert.equal(await programReads(session), '1 2 1 3 1 7\n');
});

test('after a resize during the key wait every line is there once, and every number of the program whole',
     async () => {
  const {term, session} = terminalWithSession(60);
  const lines = [PROMPT, '2147483646 1 1 2147483647 1 1', "L' m.c.m. delle frazioni e': 2147483646",
                 "La frazione risultante e':  2147483646 / 2147483647"];
  session.write(new TextEncoder().encode(`${lines[0]}\n`));
  session.type(`${lines[1]}\r`);
  await programReads(session);
  session.write(new TextEncoder().encode(`${lines[2]}\n${lines[3]}`));
  session.setKeyMode(true);
  const {before: blanked, after} = session.resize(34, 24);
  term.write(blanked, () => term.resize(34, 24));
  term.write(after);
  await drawn(term);
  const rows = screenRows(term);
  assert.equal(rows.join('').replace(/\s/g, ''), lines.join('').replace(/\s/g, ''));
  const results = rows.slice(rows.findIndex((row) => row.startsWith("L' m.c.m.")));
  for (const [number, times] of [['2147483646', 2], ['2147483647', 1]]) {
    assert.equal(results.filter((row) => row.includes(number)).length, times, `${number}: ${JSON.stringify(rows)}`);
  }
});

test('the width rule is the one the terminal draws with', async () => {
  const {term} = terminalWithSession(80);
  // Each character with the cells it takes, as a terminal that follows East
  // Asian widths and emoji's presentation draws it.
  const samples = [['a', 1], ['è', 1], [CJK, 2], ['한', 2], ['Ａ', 2], ['ｱ', 1], [EMOJI, 2], ['\u{1F680}', 2],
                   ['\u2705', 2], ['\u231a', 2], ['\u2764', 1], ['\u{1F1EE}', 2], ['\u{20000}', 2]];
  for (const [character, width] of samples) {
    term.write(`\r\x1b[2K${character}`);
    await drawn(term);
    const name = `U+${character.codePointAt(0).toString(16)}`;
    assert.equal(term.buffer.active.cursorX, width, `the cells that the terminal draws ${name} in`);
    assert.equal(cells(character), width, `the cells that the line counts for ${name}`);
  }
  // A mark and a joiner take no cell of their own: they join the character before them.
  for (const joining of ['\u0301', '\u200d']) {
    term.write(`\r\x1b[2Ka${joining}`);
    await drawn(term);
    assert.equal(term.buffer.active.cursorX, 1, `U+${joining.codePointAt(0).toString(16)} after a`);
    assert.equal(cells(joining), 0);
  }
});

test('a line passed on is read in pieces as the program asks, and Ctrl+D ends the input', async () => {
  const {session} = terminalWithSession(80);
  session.type('1 2 1 3\r');
  assert.equal(decoder.decode(await session.readInput(2)), '1 ');
  assert.equal(decoder.decode(await session.readInput(100)), '2 1 3\n');
  session.type('5\x04');  // the line as it is, without a line end
  assert.equal(await programReads(session), '5');
  const end = session.readInput(100);
  session.type('\x04');
  assert.equal((await end).length, 0);
});

test('a pasted row of a spreadsheet: its tabs are spaces, its line ends Enter, other controls left out', async () => {
  const {term, session} = terminalWithSession(80);
  session.type('\x1b[200~1\t2\t1\t3\r\n1\t6\n7\x7f\x01\u0301 8\x1b[201~');
  assert.equal(await programReads(session), '1 2 1 3\n');
  assert.equal(await programReads(session), '1 6\n');
  await drawn(term);
  assert.deepEqual(screenLines(term), ['1 2 1 3', '1 6', '7 8']);
});

test('what is typed ahead of the key wait is its first key, and a paste during it keeps its marks', async () => {
  const {session} = terminalWithSession(80);
  session.type('1 2 1 3 1 6\rq\r');
  assert.equal(await programReads(session), '1 2 1 3 1 6\n');
  session.type('x');
  session.setKeyMode(true);
  const bytes = [];
  for (let byte = await session.nextKeyByte(0); byte !== -1; byte = await session.nextKeyByte(0)) bytes.push(byte);
  assert.equal(decoder.decode(new Uint8Array(bytes)), 'q\nx');
  session.type('\x1b[200~7\x1b[201~');
  assert.equal(await session.nextKeyByte(-1), 0x1b);
});

test('a pause inside a key runs out as -1, and a key typed then ends it', async () => {
  const {session} = terminalWithSession(80);
  session.setKeyMode(true);
  assert.equal(await session.nextKeyByte(5), -1);
  const next = session.nextKeyByte(-1);
  session.type('è');
  assert.equal(await next, 0xc3);
  assert.equal(await session.nextKeyByte(5), 0xa8);
});

test('Ctrl+C ends the run with 130, and nothing is taken after it', async () => {
  const ended = [];
  const session = new Session({show: () => {}, ended: (status) => ended.push(status)});
  session.type('1 2\x033\r');
  assert.deepEqual(ended, [130]);
  assert.equal(session.lines.length, 0);
});

test('the program\'s lines are told once, as it waits for the user, with the result that has no line end, and ' +
     'what to do now', async () => {
  const {session, said} = terminalWithSession(80);
  const write = (text) => session.write(new TextEncoder().encode(text));
  write('Fornisci 3 frazioni da sommare (num  den):\n');
  const first = session.readInput(100);
  session.type('1 2 1 3\r');
  await first;
  const second = session.readInput(100);  // no new line written: nothing to tell
  session.type('1 6\r');
  await second;
  write('L\' m.c.m. delle frazioni e\': 6\nLa frazione risultante e\':  6 / 6');
  session.setKeyMode(true);
  const key = session.nextKeyByte(-1);
  session.type('a');
  await key;
  assert.deepEqual(said, [
    [PROMPT_FOR_LISTENING, GUIDANCE.line],
    [MCM_FOR_LISTENING(6), RESULT_FOR_LISTENING(6, 6), GUIDANCE.key],
  ]);
});

test('each write of the program is shown at once, a character cut between two writes whole', () => {
  const shown = [];
  const narrator = new Narrator(() => {});
  const session = new Session({show: (text) => shown.push(text), wrote: (text) => narrator.wrote(text)});
  session.write(Uint8Array.of(0x65, 0x27, 0x3a, 0xc3));
  session.write(Uint8Array.of(0xa8, 0x0a, 0x31));
  assert.deepEqual(shown, ["e':", 'è\r\n1']);
  assert.deepEqual(narrator.take(), ['è:è', '1']);
});

test('the working is said once, with the result; a negative number with its sign in words', () => {
  const said = [];
  const narrator = new Narrator((sentences) => said.push(sentences));
  narrator.wrote(`${RESULT_LINE(-9, 6)}`);
  narrator.workingShown();
  narrator.waiting('key');
  narrator.waiting('key');
  assert.deepEqual(said, [['La frazione risultante è meno 9 fratto 6.', WORKING_BELOW, GUIDANCE.key]]);
  assert.deepEqual(narrator.take(), []);
});

test('the line being typed is told after each change (an input of nothing is none), and emptied by Enter ' +
     'and by the key wait', () => {
  const edits = [];
  const session = new Session({show: () => {}, edited: () => edits.push(session.lineText())});
  session.type('1 2');
  session.type('');
  session.type('\x7f');
  session.type('3\r');
  session.type('4');
  session.setKeyMode(true);
  assert.deepEqual(edits, ['1 2', '1 ', '', '4', '']);
});

test('a word being composed is shown after the line and never read', async () => {
  const {term, session} = terminalWithSession(10);
  session.type('1 2 1 3 ');
  session.compose('5 1');
  session.compose('5 10');
  await drawn(term);
  assert.deepEqual(screenLines(term), ['1 2 1 3 5 10']);
  session.compose('');
  session.type('5 10');
  session.type('\x7f\x7f\x7f\x7f6');
  await drawn(term);
  assert.deepEqual(screenLines(term), ['1 2 1 3 6']);
  session.type('\r');
  assert.equal(await programReads(session), '1 2 1 3 6\n');
});

// ---- against a terminal given the line at once ----

// A generator of the same numbers from the same seed (mulberry32).
function numbers(seed) {
  let state = seed;
  return (below) => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return (((t ^ (t >>> 14)) >>> 0) % below);
  };
}

test('many random edits at random sizes leave the screen as a terminal given the prompt and the line at once shows them',
     async () => {
  const next = numbers(38);
  const pick = (items) => items[next(items.length)];
  const characters = ['1', '2', ' ', '9', '-', 'è', CJK, EMOJI, '\u0301', 'Ａ'];
  const typed = () => Array.from({length: 1 + next(3)}, () => pick(characters)).join('');
  let [columns, rows] = [12, 6];
  const {term, session} = terminalWithSession(columns, rows);
  session.write(new TextEncoder().encode(`${PROMPT}\n`));
  let line = [];  // what the program is to read, as the steps below build it
  let composing = '';
  const steps = [
    () => { const text = typed(); session.type(text); line.push(...[...text].filter((c) => cells(c) > 0)); },
    () => { const text = Array.from({length: 20 + next(120)}, () => pick(characters)).join('');
            session.type(`\x1b[200~${text}\x1b[201~`); line.push(...[...text].filter((c) => cells(c) > 0)); },
    () => { const count = 1 + next(40); for (let i = 0; i < count; ++i) session.type('\x7f'); line.splice(-count); },
    () => { session.type('\x15'); line = []; },
    () => { composing = pick(['', '5', '中国', 'ab']); session.compose(composing); },
    () => { [columns, rows] = [4 + next(30), 3 + next(8)];
            const {before, after} = session.resize(columns, rows);
            term.write(before, () => term.resize(columns, rows));
            term.write(after); },
  ];
  for (let step = 0; step < 600; ++step) {
    const which = next(steps.length);
    steps[which]();
    await drawn(term);
    const given = headlessTerminal(columns, rows);
    given.write(`${PROMPT}\r\n${line.join('')}${[...composing].filter((c) => cells(c) > 0).join('')}`);
    await drawn(given);
    const shown = screenRows(term, true);
    const expected = screenRows(given, true);
    // What the screen and the rows above it hold is the end of what the
    // terminal given the text holds, the screen itself all of it. (Drawn
    // again, a row taller than the screen starts at its top.)
    const fromTheTop = (held) => held.map((row, i) => (i === 0 ? row.slice(1) : row));
    assert.deepEqual(fromTheTop(shown), fromTheTop(expected.slice(expected.length - shown.length)),
                     `step ${step} (${which}) at ${columns}x${rows}`);

    assert.ok(shown.length >= Math.min(rows, expected.length), `step ${step}: the screen is not full`);
    // And the cursor is as far from the last row that holds anything. (A
    // row taken back leaves blank rows under the cursor, as in any terminal.)
    const fromTheEnd = (t, held) => held.length - 1 - (t.buffer.active.baseY + t.buffer.active.cursorY);
    assert.deepEqual([term.buffer.active.cursorX, fromTheEnd(term, shown)],
                     [given.buffer.active.cursorX, fromTheEnd(given, expected)], `step ${step}: the cursor`);
  }
  session.compose('');
  session.type('\r');
  assert.equal(await programReads(session), `${line.join('')}\n`);
});
