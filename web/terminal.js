// The page's side of the terminal: xterm.js shows the screen and sends the
// bytes of each key; a Session is one run of the program, with a line
// discipline like that of a POSIX terminal in its usual mode. The program
// reads typed lines and, during the key wait, the bytes of the key
// (src/console/terminal/terminal_web.cc).
'use strict';

const CTRL_C = 3;
const CTRL_D = 4;
const BACKSPACE = 0x7f;
const CTRL_H = 8;
const CR = 13;
const LF = 10;

class Session {
  // `show(bytes)` writes to the screen; `ended(status)` is told the exit status.
  constructor(show, ended) {
    this.show = show;
    this.ended = ended;
    this.over = false;
    this.keyMode = false;
    this.line = [];       // the line being typed
    this.lines = [];      // whole lines typed, not read yet
    this.endOfInput = false;
    this.keyBytes = [];   // bytes for the key wait
    this.waiting = null;  // the program's read that waits for the user
    this.output = new TextDecoder();
  }

  // ---- what the user types ----

  type(data) {
    for (const byte of new TextEncoder().encode(data)) this.typeByte(byte);
    this.wake();
  }

  typeByte(byte) {
    if (this.over) return;
    if (this.keyMode) {
      this.keyBytes.push(byte);
      return;
    }
    if (byte === CTRL_C) {
      // An interrupt: the run ends as a shell reports it, 128 + SIGINT.
      this.show(new TextEncoder().encode('^C'));
      this.finish(130);
      return;
    }
    if (byte === CTRL_D) {
      if (this.line.length === 0) this.endOfInput = true;
      else this.lines.push(this.line.splice(0));
      return;
    }
    if (byte === BACKSPACE || byte === CTRL_H) {
      // One character back: the bytes that continue a UTF-8 character go with it.
      while (this.line.length > 0 && (this.line[this.line.length - 1] & 0xc0) === 0x80) this.line.pop();
      if (this.line.length > 0) {
        this.line.pop();
        this.show(new Uint8Array([8, 32, 8]));
      }
      return;
    }
    if (byte === CR) byte = LF;
    this.line.push(byte);
    this.show(byte === LF ? new Uint8Array([CR, LF]) : new Uint8Array([byte]));
    if (byte === LF) this.lines.push(this.line.splice(0));
  }

  // ---- what the program asks for ----

  // Up to `capacity` bytes of the next typed line, once there is one; none at
  // the end of the input.
  readInput(capacity) {
    return this.waitFor(() => {
      if (this.lines.length > 0) {
        const line = this.lines[0];
        const taken = line.splice(0, capacity);
        if (line.length === 0) this.lines.shift();
        return new Uint8Array(taken);
      }
      if (this.endOfInput) {
        this.endOfInput = false;
        return new Uint8Array(0);
      }
      return undefined;
    });
  }

  // Key mode on: what was typed ahead, whole lines and the line begun, is
  // there for the key wait, as a terminal passes it on when its line editing
  // is switched off.
  setKeyMode(on) {
    if (on) {
      for (const line of this.lines) this.keyBytes.push(...line);
      this.keyBytes.push(...this.line);
      this.lines = [];
      this.line = [];
    }
    this.keyMode = on;
    document.body.dataset.mode = on ? 'key' : 'line';
  }

  // The next key byte, or -1 when none came within timeoutMs (-1: no limit).
  nextKeyByte(timeoutMs) {
    return this.waitFor(() => (this.keyBytes.length > 0 ? this.keyBytes.shift() : undefined),
                        timeoutMs);
  }

  write(byte) {
    const text = this.output.decode(new Uint8Array([byte]), {stream: true});
    if (text !== '') this.show(new TextEncoder().encode(text === '\n' ? '\r\n' : text));
  }

  finish(status) {
    if (this.over) return;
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

// Starts runs of the program, one after another, on the page's terminal.
function startPage() {
  const screen = document.getElementById('terminal');
  const again = document.getElementById('again');
  const term = new Terminal({convertEol: false, screenReaderMode: true, rows: 16, cols: 80});
  term.open(screen);
  let session = null;
  term.onData((data) => session.type(data));

  function run() {
    term.reset();
    again.disabled = true;
    document.body.dataset.mode = 'line';
    document.body.dataset.status = '';
    const show = (bytes) => term.write(bytes);
    session = new Session(show, (status) => {
      term.write(`\r\n[exit status ${status & 0xff}]\r\n`);
      document.body.dataset.status = String(status & 0xff);
      document.body.dataset.mode = 'ended';
      again.disabled = false;
      again.focus();  // Enter or Space starts the next run, from the keyboard alone
    });
    const thisSession = session;
    createSommaFrazioni({
      terminal: session,
      preRun: [(module) => {
        const out = (byte) => { if (byte !== null) thisSession.write(byte); };
        module.FS.init(() => null, out, out);
      }],
    }).then((program) => program.ccall('main', 'number', [], [], {async: true}))
      .then((status) => thisSession.finish(status));
    term.focus();
  }

  again.addEventListener('click', run);
  run();
}

window.addEventListener('load', startPage);
