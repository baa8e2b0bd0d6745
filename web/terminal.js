// The page's side of the terminal: xterm.js shows the screen and sends the
// bytes of each key; a Session is one run of the program, with a line
// discipline like that of a POSIX terminal in its usual mode. The program
// reads typed lines and, during the key wait, the bytes of the key
// (src/console/terminal/terminal_web.cc).
'use strict';

const CTRL_C = 3;
const CTRL_D = 4;
const CTRL_H = 8;
const CTRL_U = 21;
const DEL = 0x7f;
const PASTE_START = '\x1b[200~';
const PASTE_END = '\x1b[201~';
const encoder = new TextEncoder();

// What xterm.js sends in line mode, one piece at a time: a paste between its
// marks, an escape sequence (a key without a character: arrows, Home, Delete,
// function keys, Alt with a key), or one character.
const PIECES = /\x1b\[200~([\s\S]*?)(?:\x1b\[201~|$)|\x1b\[[0-?]*[ -/]*[@-~]|\x1bO[\s\S]|\x1b[\s\S]?|[\s\S]/gu;

// The cells that a character takes on the screen: 2 for the wide ones of
// East Asian scripts and for emoji, 1 for the rest; 0 for those that only
// change the one before them, which the line leaves out.
function cells(character) {
  if (/[\p{Mn}\p{Me}\p{Cf}]/u.test(character)) return 0;
  const c = character.codePointAt(0);
  const wide = (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf && c !== 0x303f) ||
      (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
      (c >= 0xff00 && c <= 0xff60) || (c >= 0xffe0 && c <= 0xffe6) ||
      (c >= 0x1f300 && c <= 0x1f64f) || (c >= 0x1f900 && c <= 0x1f9ff) || (c >= 0x20000 && c <= 0x3fffd);
  return wide ? 2 : 1;
}

// What blanks the last `width` cells on the screen: the cursor goes back
// over them (over the end of a wrapped row too), blanks them and goes back
// again.
const erase = (width) => '\b'.repeat(width) + ' '.repeat(width) + '\b'.repeat(width);

// Bytes in the order they came, taken from the front; a paste of any length
// is one piece, never an array spread into a call.
class ByteQueue {
  constructor() {
    this.pieces = [];
    this.offset = 0;  // into pieces[0]
  }

  push(bytes) {
    if (bytes.length > 0) this.pieces.push(bytes);
  }

  isEmpty() {
    return this.pieces.length === 0;
  }

  // The first byte, taken, or undefined.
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

class Session {
  // `show(text)` writes to the screen, `say(line)` to the screen reader's
  // log; `changed(mode)` is told of 'line', 'key' and 'ended', and
  // `ended(status)` of the exit status.
  constructor({show, say, changed, ended}) {
    this.show = show;
    this.say = say;
    this.changed = changed;
    this.ended = ended;
    this.over = false;
    this.keyMode = false;
    this.line = [];       // the characters of the line being typed, as shown
    this.lineCells = [];  // the cells that each of them takes
    this.composedCells = 0;  // the cells of a word being composed, shown after the line
    this.lines = [];      // lines passed on and not read yet; an empty one is the end of the input
    this.lineOffset = 0;  // into lines[0]
    this.keyBytes = new ByteQueue();
    this.waiting = null;  // the program's read that waits for the user
    this.output = new TextDecoder();
    this.spoken = '';     // the output line not yet in the log
  }

  // ---- what the user types ----

  type(data) {
    if (this.over) return;
    if (this.keyMode) {
      // Every byte for the key reader, as the terminal sent it: a paste keeps
      // its marks and is skipped as no key.
      this.keyBytes.push(encoder.encode(data));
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
    }
    this.wake();
  }

  // Pasted text as typed text, with its line ends as Enter and its tabs as
  // spaces; other control characters are left out.
  typePaste(text) {
    let echo = '';
    for (const character of text.replace(/\r\n?|\n/g, '\r').replace(/\t/g, ' ')) {
      if (character === '\r' || character >= ' ') echo += this.typeCharacter(character);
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
      return '\r\n';
    }
    if (code === DEL || code === CTRL_H) return this.rubOut(1);
    if (code === CTRL_U) return this.rubOut(this.line.length);
    if (code < 0x20 || (code >= 0x80 && code < 0xa0)) return '';
    const width = cells(character);
    if (width === 0) return '';
    this.line.push(character);
    this.lineCells.push(width);
    return character;
  }

  // The last `count` characters taken back, whole, and from the screen.
  rubOut(count) {
    let width = 0;
    for (let i = 0; i < count && this.line.length > 0; ++i) {
      this.line.pop();
      width += this.lineCells.pop();
    }
    return erase(width);
  }

  // An input method's word while it is composed: shown after the line, not
  // in it, and taken back from the screen when it changes; once committed
  // it is typed.
  compose(text) {
    if (this.over || this.keyMode) return;
    const shown = [...text].filter((character) => character >= ' ' && cells(character) > 0);
    const echo = erase(this.composedCells) + shown.join('');
    this.composedCells = shown.reduce((width, character) => width + cells(character), 0);
    if (echo !== '') this.show(echo);
  }

  passLine(end) {
    this.lines.push(encoder.encode(this.line.join('') + end));
    this.line = [];
    this.lineCells = [];
  }

  // ---- what the program asks for ----

  // Up to `capacity` bytes of the next line passed on, once there is one;
  // none at the end of the input.
  readInput(capacity) {
    return this.waitFor(() => {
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
  // line editing is switched off.
  setKeyMode(on) {
    if (on) {
      this.sayLine();  // the result, which has no line end
      this.lines.forEach((line, i) => this.keyBytes.push(i === 0 ? line.subarray(this.lineOffset) : line));
      this.keyBytes.push(encoder.encode(this.line.join('')));
      this.lines = [];
      this.lineOffset = 0;
      this.line = [];
      this.lineCells = [];
    }
    this.keyMode = on;
    this.changed(on ? 'key' : 'line');
  }

  // The next key byte, or -1 when none came within timeoutMs (-1: no limit).
  nextKeyByte(timeoutMs) {
    return this.waitFor(() => this.keyBytes.shift(), timeoutMs);
  }

  write(byte) {
    if (this.over) return;
    const text = this.output.decode(new Uint8Array([byte]), {stream: true});
    if (text === '') return;
    if (text === '\n') {
      this.show('\r\n');
      this.sayLine();
    } else {
      this.show(text);
      this.spoken += text;
    }
  }

  sayLine() {
    if (this.spoken !== '') this.say(this.spoken);
    this.spoken = '';
  }

  finish(status) {
    if (this.over) return;
    this.sayLine();
    this.over = true;
    this.waiting = null;
    this.ended(status);
  }

  // ---- waiting ----

  // Resolves with what `take` gives once it gives something, or with -1 once
  // timeoutMs have passed.
  waitFor(take, timeoutMs = -1) {
    const now = take();
    if (now !== undefined) return Promise.resolve(now);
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

// ---- the page ----

const GUIDANCE = {
  line: 'Scrivi i sei numeri, numeratore e denominatore di ciascuna frazione, separati da spazi, ' +
        'poi premi Invio.',
  key: 'Premi un tasto qualsiasi: il programma termina con il codice di quel tasto.',
};
const endedGuidance = (status) =>
  `Il programma è terminato con lo stato di uscita ${status}. «Ricomincia» avvia un nuovo calcolo.`;
const CANNOT_RUN = 'Questo browser non può avviare il programma: non esegue WebAssembly, o il ' +
    'programma non si è caricato. Prova con un altro browser aggiornato (Firefox, Chrome, Edge, Safari), ' +
    'oppure usa somma-frazioni per Windows o per Linux.';
// A full reset of the terminal, after whatever of the last run it still has
// to show, then reverse wraparound (Backspace goes back over the end of a
// wrapped row) and bracketed paste (pastes come marked).
const NEW_SCREEN = '\x1bc\x1b[?45h\x1b[?2004h';
const ROWS = 16;
const LOG_LINES = 200;

// Starts runs of the program, one after another, on the page's terminal.
function startPage() {
  const box = document.getElementById('terminal');
  const again = document.getElementById('again');
  const guide = document.getElementById('guide');
  const log = document.getElementById('spoken');
  const setMode = (mode) => {
    document.body.dataset.mode = mode;
    if (GUIDANCE[mode]) guide.textContent = GUIDANCE[mode];
  };

  if (typeof WebAssembly !== 'object' || typeof createSommaFrazioni !== 'function') {
    cannotRun();
    return;
  }
  const term = new Terminal({convertEol: false, rows: ROWS, cols: 80, fontSize: 15});
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(box);
  term.textarea.setAttribute('aria-label', 'Tastiera del programma: scrivi qui i numeri');
  // The columns follow the box's width, and the rows stay.
  const fitWidth = () => {
    const proposed = fit.proposeDimensions();
    if (proposed && proposed.cols > 0 && proposed.cols !== term.cols) term.resize(proposed.cols, ROWS);
  };
  new ResizeObserver(fitWidth).observe(box);
  fitWidth();

  let session = null;
  term.onData((data) => session.type(data));
  // Input methods and on-screen keyboards: what they compose the page takes
  // from the composition's own events, and their other text xterm.js takes
  // from its text area's input events. (xterm.js 5.5 reads a composed word
  // back from its text area on timers, and a key pressed as the word is
  // committed, Space say, makes it send another part of the text area.)
  const byThePage = (event) => event.stopPropagation();
  box.addEventListener('compositionstart', byThePage, true);
  box.addEventListener('compositionupdate', (event) => {
    byThePage(event);
    session.compose(event.data);
  }, true);
  box.addEventListener('compositionend', (event) => {
    byThePage(event);
    session.compose('');
    session.type(event.data);
  }, true);
  box.addEventListener('keydown', (event) => { if (event.keyCode === 229) byThePage(event); }, true);
  term.textarea.addEventListener('input', (event) => {
    // An on-screen keyboard's Backspace, which comes with no key of its own
    if (event.inputType === 'deleteContentBackward') session.type('\x7f');
  });
  term.attachCustomKeyEventHandler((event) => {
    if (session === null || session.keyMode || session.over) return true;
    // While the values are typed, Tab moves the focus as on any page, and
    // Ctrl+V (Cmd+V) is the browser's paste, as Ctrl+Shift+V is.
    if (event.key === 'Tab') {
      tabbing = true;
      setTimeout(() => { tabbing = false; });
      return false;
    }
    const paste = (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v';
    return !paste;
  });
  // A click or tap on the page during a run, but on a control that works,
  // leaves the typing with the terminal (a disabled button gets no mouse
  // events, so the focus is brought back); Tab still takes the focus
  // elsewhere.
  let tabbing = false;
  const running = () => session !== null && !session.over;
  document.addEventListener('mousedown', (event) => {
    const control = event.target.closest('a[href], button:not([disabled]), input, select, textarea, #terminal');
    if (running() && control === null) event.preventDefault();
  });
  term.textarea.addEventListener('blur', (event) => {
    if (running() && !tabbing && event.relatedTarget === null) {
      setTimeout(() => { if (running() && document.activeElement === document.body) term.focus(); });
    }
  });

  function say(line) {
    const item = document.createElement('p');
    item.textContent = line;
    log.append(item);
    while (log.childElementCount > LOG_LINES) log.firstElementChild.remove();
  }

  function run() {
    again.disabled = true;
    log.replaceChildren();
    document.body.dataset.status = '';
    setMode('line');
    term.write(NEW_SCREEN);
    const thisSession = new Session({
      show: (text) => { if (session === thisSession) term.write(text); },
      say,
      changed: setMode,
      ended: (status) => {
        const shown = status & 0xff;
        const line = `[programma terminato, stato di uscita ${shown}]`;
        say(line);
        // The next run can start once the end line is on the screen, never
        // before: what this run still has to show is shown, then cleared.
        term.write(`\r\n${line}\r\n`, () => {
          document.body.dataset.status = String(shown);
          document.body.dataset.mode = 'ended';
          guide.textContent = endedGuidance(shown);
          again.disabled = false;
          // Enter or Space starts the next run, from the keyboard alone; the
          // result and the button stay in view.
          again.focus({preventScroll: true});
          again.scrollIntoView({block: 'nearest'});
        });
      },
    });
    session = thisSession;
    createSommaFrazioni({
      terminal: thisSession,
      preRun: [(module) => {
        const out = (byte) => { if (byte !== null) thisSession.write(byte); };
        module.FS.init(() => null, out, out);
      }],
    }).then((program) => program.ccall('main', 'number', [], [], {async: true}))
      .then((status) => thisSession.finish(status), cannotRun);
    // The key that ended the last run went up on "Ricomincia": xterm.js,
    // which never saw it go up, would take text inserted without key events
    // (an on-screen keyboard's, dictation's) for that key's and drop it.
    term.textarea.dispatchEvent(new KeyboardEvent('keyup', {key: 'Unidentified'}));
    term.focus();
    box.scrollIntoView({block: 'nearest'});
  }

  again.addEventListener('click', run);
  run();
}

function cannotRun() {
  const problem = document.getElementById('problem');
  problem.textContent = CANNOT_RUN;
  problem.hidden = false;
  document.getElementById('terminal').hidden = true;
  document.body.dataset.mode = 'cannot-run';
}

window.addEventListener('load', startPage);
