// The page's terminal in its usual mode, as a POSIX terminal's line
// discipline: echo and line editing while the values are typed, every byte
// for the program during its key wait. A Session is one run of the program;
// it knows nothing of the browser, of the working or of a screen reader. The
// program reads typed lines and key bytes through it and writes through it
// (src/console/terminal/terminal_web.cc); the page gives it what xterm.js
// sends and shows what it echoes (page.mjs).
//
// The screen and the line never disagree: the session keeps every
// character on the cursor's row of the screen, and takes characters back by
// the places that the terminal, which draws with the session's own width
// rule (`unicodeWidths`, widths.mjs), gives them at the current number of
// columns; the cursor is always where the terminal would have it after the
// row's last character, so that what comes next wraps as the row would. An edit that
// reaches above the top of the screen, where no cursor can go, draws the
// screen again, and a new size of the terminal lays out the run's
// transcript again first.
import {cells} from './widths.mjs';
import {CLEAR_ALL, ScreenRow, moveBetween} from './screen_rows.mjs';

const CTRL_C = 3;
const CTRL_D = 4;
const CTRL_H = 8;
const CTRL_U = 21;
const DEL = 0x7f;
const lineEncoder = new TextEncoder();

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

export class Session {
  // `show(text)` writes to the screen; `edited()` is told that the line
  // being typed changed (`lineText`); `changed(mode)` of 'line' and 'key' as
  // the program switches; `wrote(text)` of what the program writes, as text;
  // `waiting(mode)` that the program waits for the user ('line' or 'key');
  // `ended(status)` of the exit status. `columns` and `rows` are the
  // terminal's size.
  constructor({show, edited = () => {}, changed = () => {}, wrote = () => {}, waiting = () => {}, ended = () => {},
               columns = 80, rows = 24}) {
    this.show = show;
    this.edited = edited;
    this.changed = changed;
    this.wrote = wrote;
    this.waiting = waiting;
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
    this.waiter = null;  // the program's read that waits for the user
    this.output = new TextDecoder();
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
      }
      shown += this.onTheRow(piece);
    });
    this.show(shown);
    this.wrote(text);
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

  // The run is over with `status`; nothing more is typed or shown.
  finish(status) {
    if (this.over) return;
    this.over = true;
    this.waiter = null;
    this.ended(status);
  }

  // ---- waiting ----

  // Resolves with what `take` gives once it gives something, or with -1 once
  // timeoutMs have passed. A wait for the user in `mode` ('line', 'key'; null
  // for the pause inside a key) is told to `waiting` first.
  waitFor(mode, take, timeoutMs = -1) {
    const now = take();
    if (now !== undefined) return Promise.resolve(now);
    if (mode !== null) this.waiting(mode);
    return new Promise((resolve) => {
      let timer = null;
      this.waiter = () => {
        const value = take();
        if (value === undefined) return;
        this.waiter = null;
        if (timer !== null) clearTimeout(timer);
        resolve(value);
      };
      if (timeoutMs >= 0) {
        timer = setTimeout(() => {
          this.waiter = null;
          resolve(-1);
        }, timeoutMs);
      }
    });
  }

  wake() {
    if (this.waiter !== null) this.waiter();
  }
}
