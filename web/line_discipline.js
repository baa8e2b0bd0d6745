// The page's terminal in its usual mode, as a POSIX terminal's line
// discipline: echo and line editing while the values are typed, every byte
// for the program during its key wait. A Session is one run of the program;
// it knows nothing of the browser. The program reads typed lines and key
// bytes through it (src/console/terminal/terminal_web.cc); the page gives it
// what xterm.js sends and shows what it echoes (terminal.js).
//
// The screen and the line never disagree: the session keeps every
// character on the cursor's row of the screen, and takes characters back by
// the places that the terminal, which draws with the session's own width
// rule (`unicodeWidths`), gives them at the current number of columns; the
// cursor is always where the terminal would have it after the row's last
// character, so that what comes next wraps as the row would. An edit that
// reaches above the top of the screen, where no cursor can go, draws the
// screen again, and a new size of the terminal lays out the run's
// transcript again first.
'use strict';

const CTRL_C = 3;
const CTRL_D = 4;
const CTRL_H = 8;
const CTRL_U = 21;
const DEL = 0x7f;
const lineEncoder = new TextEncoder();

// ---- the width rule ----

// Ranges of code points that are wide (East Asian Wide and Fullwidth).
const WIDE_RANGES = [
  [0x1100, 0x115f], [0x231a, 0x231b], [0x2329, 0x232a], [0x2e80, 0x303e], [0x3041, 0x33ff],
  [0x3400, 0x4dbf], [0x4e00, 0x9fff], [0xa000, 0xa4cf], [0xa960, 0xa97f], [0xac00, 0xd7a3],
  [0xf900, 0xfaff], [0xfe10, 0xfe19], [0xfe30, 0xfe6f], [0xff00, 0xff60], [0xffe0, 0xffe6],
  [0x1f300, 0x1f64f], [0x1f900, 0x1f9ff], [0x20000, 0x2fffd], [0x30000, 0x3fffd],
];
const ZERO_WIDTH = /^[\p{Mn}\p{Me}\p{Cf}]$/u;
const WIDE_EMOJI = /^\p{Emoji_Presentation}$/u;

// The cells that the character with `codePoint` takes on the screen: 0 for
// control characters and for those that only change the one before them
// (marks, joiners), 2 for the wide ones of East Asian scripts and for emoji
// shown as pictures, 1 for the rest.
function cellsOf(codePoint) {
  if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0)) return 0;
  if (codePoint < 0x300) return 1;
  const character = String.fromCodePoint(codePoint);
  if (ZERO_WIDTH.test(character)) return 0;
  const wide = WIDE_RANGES.some(([first, last]) => codePoint >= first && codePoint <= last);
  return wide || WIDE_EMOJI.test(character) ? 2 : 1;
}

const cells = (character) => cellsOf(character.codePointAt(0));

// The width rule as xterm.js takes it (term.unicode.register), so that the
// terminal draws every character in the cells that the session counts. A
// character of no width joins the one before it, in its cells; xterm.js
// packs a character's properties as its width times 2, plus 1 if it joins.
const unicodeWidths = {
  version: 'somma-frazioni',
  wcwidth: cellsOf,
  charProperties(codePoint, preceding) {
    const width = cellsOf(codePoint);
    if (width === 0 && preceding !== 0) return (preceding & 0b110) | 1;
    return width << 1;
  },
};

// The characters on the cursor's row of the screen, since its last line
// break, and where each goes at `columns` columns: a character that does not
// fit in what is left of a row of the terminal starts the next, as the
// terminal wraps it. Each place is kept as its character comes, so that
// taking characters back costs the same on a row of any length.
class ScreenRow {
  constructor(columns) {
    this.columns = columns;
    this.characters = [];
    this.starts = [];   // each character's first cell: its row of the terminal times `columns`, plus its column
    this.end = {row: 0, column: 0};  // the cursor's place after them
    // The lowest row of the terminal that the cursor has reached since the
    // screen was last drawn, and the row drawn at the screen's top then, when
    // the row was taller than the screen (0 when its start is on the screen
    // or above it).
    this.deepest = 0;
    this.drawnFrom = 0;
  }

  get length() {
    return this.characters.length;
  }

  // Where the character at `index` starts.
  start(index) {
    const cell = this.starts[index];
    return {row: Math.floor(cell / this.columns), column: cell % this.columns};
  }

  // Where the cursor is after the first `count` characters (its column is
  // `columns` when they end a row of the terminal).
  after(count = this.length) {
    if (count === this.length) return {...this.end};
    if (count === 0) return {row: 0, column: 0};
    const {row, column} = this.start(count - 1);
    return {row, column: column + cells(this.characters[count - 1])};
  }

  push(character) {
    const width = cells(character);
    const {end} = this;
    if (end.column + width > this.columns) {
      end.row += 1;
      end.column = 0;
      this.deepest = Math.max(this.deepest, end.row);
    }
    this.characters.push(character);
    this.starts.push(end.row * this.columns + end.column);
    end.column += width;
  }

  truncate(count) {
    this.end = this.after(count);
    this.characters.length = count;
    this.starts.length = count;
  }

  // The characters from the first that starts on the row `row` of the
  // terminal on.
  textFrom(row) {
    let first = 0;
    let past = this.length;
    while (first < past) {
      const middle = (first + past) >> 1;
      if (this.starts[middle] < row * this.columns) first = middle + 1;
      else past = middle;
    }
    return this.characters.slice(first).join('');
  }
}

// What moves the cursor from the place `from` of a row to the place `to`
// before it.
function moveBetween(from, to) {
  const up = from.row - to.row;
  return `\r${up > 0 ? `\x1b[${up}A` : ''}${to.column > 0 ? `\x1b[${to.column}C` : ''}`;
}

// Clears the screen and what has scrolled off it, and puts the cursor home.
const CLEAR_ALL = '\x1b[H\x1b[2J\x1b[3J';

// ---- the queues ----

// What xterm.js sends in line mode, one piece at a time: a paste between its
// marks, an escape sequence (a key without a character: arrows, Home, Delete,
// function keys, Alt with a key), or one character.
const PIECES = /\x1b\[200~([\s\S]*?)(?:\x1b\[201~|$)|\x1b\[[0-?]*[ -/]*[@-~]|\x1bO[\s\S]|\x1b[\s\S]?|[\s\S]/gu;

// Bytes in the order they came, taken from the front; a paste of any length
// is one piece, never an array spread into a call.
class ByteQueue {
  constructor() {
    this.pieces = [];
    this.offset = 0;  // into pieces[0]
  }

  // Adds `bytes` (a Uint8Array) at the back; an empty one adds nothing.
  push(bytes) {
    if (bytes.length > 0) this.pieces.push(bytes);
  }

  isEmpty() {
    return this.pieces.length === 0;
  }

  // The first byte, taken; undefined when there is none.
  shift() {
    if (this.isEmpty()) return undefined;
    const piece = this.pieces[0];
    const byte = piece[this.offset++];
    if (this.offset === piece.length) {
      this.pieces.shift();
      this.offset = 0;
    }
    return byte;
  }
}

// ---- the session ----

class Session {
  // `show(text)` writes to the screen; `edited()` is told that the line
  // being typed changed (`lineText`); `changed(mode)` of 'line' and 'key' as
  // the program switches; `said(lines, mode)` of the program's lines written
  // since it last waited, each time it waits for the user ('line' or 'key');
  // `worked(working)` of the working of the sum, once the result is written
  // (the object of working_as_json in src/console/dialogue/working.cc);
  // `ended(status, lines)` of the exit status and the last lines. `columns`
  // and `rows` are the terminal's size.
  constructor({show, edited = () => {}, changed = () => {}, said = () => {}, worked = () => {}, ended = () => {},
               columns = 80, rows = 24}) {
    this.show = show;
    this.worked = worked;
    this.edited = edited;
    this.changed = changed;
    this.said = said;
    this.ended = ended;
    this.columns = columns;
    this.rows = rows;
    this.over = false;
    this.keyMode = false;
    // What the run has shown, but the composed word: pieces of the program's
    // text, {typed: false, text}, and of typed text, {typed: true, characters},
    // Enter in it as '\n'.
    this.transcript = [];
    this.earlier = '';    // what the screen shows before the cursor's row, each row with its line end
    this.row = new ScreenRow(columns);  // the cursor's row
    this.line = [];       // the characters of the line being typed, at the end of the row (but the composed word)
    this.composed = [];   // a word being composed, shown after the line
    this.lines = [];      // lines passed on and not read yet; an empty one is the end of the input
    this.lineOffset = 0;  // into lines[0]
    this.keyBytes = new ByteQueue();
    this.firstHalf = '';  // the first half of a UTF-16 pair, typed alone
    this.waiting = null;  // the program's read that waits for the user
    this.output = new TextDecoder();
    this.outputLine = '';  // the program's line being written
    this.unsaid = [];     // the program's whole lines not yet told to `said`
    this.saidMode = null;  // the mode when `said` was last told
  }

  // ---- what the user types ----

  // What xterm.js sends for the user's keys and pastes. A character beyond
  // 16 bits may come in the two halves of its UTF-16 pair, one input each
  // (Firefox types an emoji so): the first half waits for the second, and a
  // half left alone is no character and is dropped.
  type(input) {
    if (this.over) return;
    const joined = this.firstHalf + input;
    this.firstHalf = /[\ud800-\udbff]$/.test(joined) ? joined.slice(-1) : '';
    const data = joined.slice(0, joined.length - this.firstHalf.length).replace(/[\ud800-\udfff]/gu, '');
    if (data === '') return;
    if (this.keyMode) {
      // Every byte for the key reader, as the terminal sent it: a paste keeps
      // its marks and is skipped as no key.
      this.keyBytes.push(lineEncoder.encode(data));
    } else {
      let echo = '';
      for (const [piece, pasted] of data.matchAll(PIECES)) {
        if (pasted !== undefined) {
          echo += this.typePaste(pasted);
        } else if (piece.length === 1 || !piece.startsWith('\x1b')) {
          echo += this.typeCharacter(piece);
        }
        // A key without a character puts nothing into the line: what the
        // screen shows of it is always what the program reads.
        if (this.over || this.keyMode) break;
      }
      if (echo !== '') this.show(echo);
      if (!this.over && !this.keyMode) this.edited();
    }
    this.wake();
  }

  // Pasted text as typed text, with its line ends as Enter and its tabs as
  // spaces (a spreadsheet's row of values); other control characters are
  // left out.
  typePaste(text) {
    let echo = '';
    for (const [piece] of text.replace(/\r\n?|\n/g, '\r').replace(/\t/g, ' ').matchAll(/\r|[^\r]+/g)) {
      echo += piece === '\r' ? this.typeCharacter(piece) : this.typeText(piece.replace(/[\x00-\x1f\x7f]/g, ''));
      if (this.over || this.keyMode) break;
    }
    return echo;
  }

  // One character of the keyboard; what to echo.
  typeCharacter(character) {
    const code = character.codePointAt(0);
    if (code === CTRL_C) {
      // An interrupt: the run ends as a shell reports it, 128 + SIGINT.
      this.show('^C');
      this.finish(130);
      return '';
    }
    if (code === CTRL_D) {
      // The line as it is, without a line end; on an empty line, the end of the input.
      this.passLine('');
      return '';
    }
    if (code === 13 || code === 10) {
      this.passLine('\n');
      this.composed = [];
      this.typedPiece().characters.push('\n');
      this.breakRow();
      return '\r\n';
    }
    if (code === DEL || code === CTRL_H) return this.rubOut(1);
    if (code === CTRL_U) return this.rubOut(this.line.length);
    return this.typeText(character);
  }

  // Characters that are no control characters, into the line; what to echo.
  // Those of no width (marks, joiners) are left out.
  typeText(text) {
    // The line goes before a word being composed.
    const erase = this.eraseFrom(this.row.length - this.composed.length);
    const piece = this.typedPiece();
    const first = this.line.length;
    let whole = true;
    for (const character of text) {
      if (cells(character) === 0) {
        whole = false;
        continue;
      }
      this.line.push(character);
      piece.characters.push(character);
      this.row.push(character);
    }
    return erase + (whole ? text : this.line.slice(first).join('')) + this.redrawComposed();
  }

  // The last `count` characters of the line taken back, whole, and from the
  // screen; the line ends the transcript.
  rubOut(count) {
    const taken = Math.min(count, this.line.length);
    if (taken === 0) return '';
    this.line.length -= taken;
    this.transcript.at(-1).characters.length -= taken;
    return this.eraseFrom(this.row.length - this.composed.length - taken) + this.redrawComposed();
  }

  // The transcript's last piece, of typed text.
  typedPiece() {
    if (!this.transcript.at(-1)?.typed) this.transcript.push({typed: true, characters: []});
    return this.transcript.at(-1);
  }

  // The program's text, added to the transcript.
  addWritten(text) {
    const last = this.transcript.at(-1);
    if (last !== undefined && !last.typed) last.text += text;
    else this.transcript.push({typed: false, text});
  }

  // The cursor's row ended by a line break: a new row starts under it.
  breakRow() {
    this.earlier += `${this.row.characters.join('')}\r\n`;
    this.row = new ScreenRow(this.columns);
  }

  // What blanks the screen from the row's character `index` on, and leaves
  // the cursor where the characters before it end; the row ends there.
  // Nothing when the row is no longer than that. Where that place may have
  // scrolled off the top of the screen, which the cursor cannot reach, the
  // screen is drawn anew instead.
  eraseFrom(index) {
    if (index >= this.row.length) return '';
    const cursor = this.row.after();
    const end = this.row.after(index);
    // After a character that ends its row, the cursor waits at the row's
    // end to wrap: no move takes it there, writing that character again does.
    const full = end.column === this.columns;
    const to = full ? this.row.start(index - 1) : end;
    this.row.truncate(index);
    // Where the place may be above the screen's top, or where the screen
    // would have room for rows of the line that were never drawn.
    const {deepest, drawnFrom} = this.row;
    if (to.row < deepest - (this.rows - 1) || (drawnFrom > 0 && to.row < drawnFrom + this.rows - 1)) {
      return this.drawScreen();
    }
    return moveBetween(cursor, to) + '\x1b[J' + (full ? this.row.characters[index - 1] : '');
  }

  // The screen cleared, with what scrolled off it, and drawn again: the
  // rows before the cursor's and the cursor's row, of which, when it is
  // taller than the screen, only what the screen holds. The composed word
  // is left to the caller.
  drawScreen() {
    const {row} = this.row.end;
    const from = Math.max(0, row - (this.rows - 1));
    this.row.deepest = row;
    this.row.drawnFrom = from;
    return CLEAR_ALL + (from > 0 ? this.row.textFrom(from) : this.earlier + this.row.characters.join(''));
  }

  // The rows laid out again from the transcript at the terminal's width,
  // the program's numbers kept whole.
  layOutAgain() {
    this.earlier = '';
    this.row = new ScreenRow(this.columns);
    for (const piece of this.transcript) {
      if (piece.typed) {
        for (const character of piece.characters) {
          if (character === '\n') this.breakRow();
          else this.row.push(character);
        }
      } else {
        piece.text.split('\n').forEach((text, i) => {
          if (i > 0) this.breakRow();
          this.onTheRow(text);
        });
      }
    }
  }

  // The composed word shown again after the row, once it was erased.
  redrawComposed() {
    for (const character of this.composed) this.row.push(character);
    return this.composed.join('');
  }

  // An input method's word while it is composed: shown after the line, not
  // in it, and taken back from the screen when it changes; once committed
  // it is typed.
  compose(text) {
    if (this.over || this.keyMode) return;
    const erase = this.eraseFrom(this.row.length - this.composed.length);
    this.composed = [...text].filter((character) => cells(character) > 0);
    const echo = erase + this.redrawComposed();
    if (echo !== '') this.show(echo);
  }

  // The terminal is to have `columns` columns and `rows` rows: what to show
  // before it changes, which clears the screen, and after, which draws it
  // again at the new size (xterm.js would wrap the rows anew, but cuts the
  // cursor's, and some of the program's numbers would be split).
  resize(columns, rows) {
    this.columns = columns;
    this.rows = rows;
    if (this.over) return {before: '', after: ''};
    this.layOutAgain();
    return {before: CLEAR_ALL, after: this.drawScreen() + this.redrawComposed()};
  }

  // The terminal's size, before the run shows anything on the cursor's row
  // (after its prompt's line end, say); `resize` draws the screen again.
  setSize(columns, rows) {
    const {characters} = this.row;
    this.columns = columns;
    this.rows = rows;
    this.row = new ScreenRow(columns);
    for (const character of characters) this.row.push(character);
  }

  // The last `most` characters of the line being typed (all by default).
  lineText(most = Infinity) {
    return (most < this.line.length ? this.line.slice(-most) : this.line).join('');
  }

  passLine(end) {
    this.lines.push(lineEncoder.encode(this.line.join('') + end));
    this.line = [];
  }

  // ---- what the program asks for ----

  // Up to `capacity` bytes of the next line passed on, once there is one;
  // none at the end of the input.
  readInput(capacity) {
    return this.waitFor('line', () => {
      if (this.lines.length === 0) return undefined;
      const line = this.lines[0];
      const taken = line.slice(this.lineOffset, this.lineOffset + capacity);
      this.lineOffset += taken.length;
      if (this.lineOffset === line.length) {
        this.lines.shift();
        this.lineOffset = 0;
      }
      return taken;
    });
  }

  // Key mode on: what was typed ahead, the lines not read and the line
  // begun, is there for the key wait, as a terminal passes it on when its
  // line editing is switched off. Off: line editing again.
  setKeyMode(on) {
    if (on) {
      this.lines.forEach((line, i) => this.keyBytes.push(i === 0 ? line.subarray(this.lineOffset) : line));
      this.keyBytes.push(lineEncoder.encode(this.line.join('')));
      this.lines = [];
      this.lineOffset = 0;
      this.line = [];
      this.edited();
    }
    this.keyMode = on;
    this.changed(on ? 'key' : 'line');
  }

  // The next key byte, or -1 when none came within timeoutMs (-1: no limit).
  nextKeyByte(timeoutMs) {
    return this.waitFor(timeoutMs < 0 ? 'key' : null, () => this.keyBytes.shift(), timeoutMs);
  }

  // Bytes that the program writes, to standard output or standard error.
  // A number that would not fit in what is left of the row starts the next
  // one, so that no number is ever split across two rows: a pupil reads
  // "143165" and "5765" as two numbers.
  write(bytes) {
    if (this.over) return;
    const text = this.output.decode(bytes, {stream: true});
    if (text === '') return;
    let shown = '';
    this.addWritten(text);
    text.split('\n').forEach((piece, i) => {
      if (i > 0) {
        shown += '\r\n';
        this.breakRow();
        this.unsaid.push(this.outputLine);
        this.outputLine = '';
      }
      this.outputLine += piece;
      shown += this.onTheRow(piece);
    });
    this.show(shown);
  }

  // The program's `text`, of one line, added to the cursor's row: what to
  // show of it, a number that would not fit in what is left of the row on
  // the next row.
  onTheRow(text) {
    let shown = '';
    for (const [part] of text.matchAll(/-?\d+|[^]/gu)) {
      const column = this.row.after().column % this.columns;
      if (part.length > 1 && column > 0 && column + part.length > this.columns && part.length <= this.columns) {
        shown += '\r\n';
        this.breakRow();
      }
      shown += part;
      for (const character of part) {
        if (cells(character) > 0) this.row.push(character);
      }
    }
    return shown;
  }

  // The working of the sum, as the program's JSON text.
  showWorking(bytes) {
    if (this.over) return;
    this.worked(JSON.parse(new TextDecoder().decode(bytes)));
  }

  // The program's lines not yet told, the one being written too.
  takeUnsaid() {
    const lines = this.outputLine === '' ? this.unsaid : [...this.unsaid, this.outputLine];
    this.unsaid = [];
    this.outputLine = '';
    return lines;
  }

  // The run is over with `status`; nothing more is typed or shown.
  finish(status) {
    if (this.over) return;
    this.over = true;
    this.waiting = null;
    this.ended(status, this.takeUnsaid());
  }

  // ---- waiting ----

  // Resolves with what `take` gives once it gives something, or with -1 once
  // timeoutMs have passed. A wait for the user in `mode` ('line', 'key'; null
  // for the pause inside a key) first tells what the program wrote since it
  // last waited, once.
  waitFor(mode, take, timeoutMs = -1) {
    const now = take();
    if (now !== undefined) return Promise.resolve(now);
    if (mode !== null) {
      const lines = this.takeUnsaid();
      if (lines.length > 0 || mode !== this.saidMode) this.said(lines, mode);
      this.saidMode = mode;
    }
    return new Promise((resolve) => {
      let timer = null;
      this.waiting = () => {
        const value = take();
        if (value === undefined) return;
        this.waiting = null;
        if (timer !== null) clearTimeout(timer);
        resolve(value);
      };
      if (timeoutMs >= 0) {
        timer = setTimeout(() => {
          this.waiting = null;
          resolve(-1);
        }, timeoutMs);
      }
    });
  }

  wake() {
    if (this.waiting !== null) this.waiting();
  }
}

if (typeof module === 'object') module.exports = {Session, cells, unicodeWidths};
