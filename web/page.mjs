// The page around the program: xterm.js shows the screen and sends the
// bytes of each key, a Session (session.mjs) is one run, and the functions
// here join them, one concern each: fitting the terminal to the window,
// input methods, the focus, the working under the terminal, and a run's
// life. xterm.js and its fit addon (the globals Terminal and FitAddon) and
// the program's factory (createSommaFrazioni) come as scripts of their own,
// which the page holds back until its first frame, the terminal's first
// screen (first_screen.mjs), is drawn, and the program's WebAssembly
// (PROGRAM_WASM) and what it writes before it first waits (PROGRAM_OPENING)
// as constants.
import {drawFirstScreen, keysTypedAhead} from './first_screen.mjs';
import {programInstance} from './program.mjs';
import {Session} from './session.mjs';
import {Narrator, announcer} from './spoken.mjs';
import {CANNOT_RUN, GUIDANCE, endLine, endedGuidance} from './texts.mjs';
import {unicodeWidths} from './widths.mjs';
import {pictureMarkup, workingMarkup} from './working.mjs';

const MOST_ROWS = 16;
const FEWEST_ROWS = 6;
const FONT = '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace';
const FONT_SIZE = 15;
// The most of a line that the text area holds, its end, where it is typed:
// a browser lays out all of a text area's text again at each change, which
// for a pasted megabyte takes a quarter of a second on a slow computer.
const TEXT_AREA_MOST = 10000;
// Bracketed paste (pastes come marked), and before each run but the first a
// full reset of the terminal, after whatever of the last run it still has to
// show.
const BRACKETED_PASTE = '\x1b[?2004h';
const RESET = '\x1bc';

// What the text area holds during `session`: the line being typed, if any.
const textAreaLine = (session) => (session.over || session.keyMode ? '' : session.lineText(TEXT_AREA_MOST));

// ---- the working ----

// Shows the working of a run's sum (working.mjs) in `section`, under the
// terminal, with its picture in its sum's step where the parts fit the
// section's width, drawn again when the width changes; `clear` takes it away.
function workingShower(section) {
  let shown = null;  // the working on the page
  let picture = null;  // its picture's place
  let drawnFor = 0;  // the width that the picture was drawn for
  let resizes = null;  // watches the width, from the first working on (not while the page starts)
  const draw = () => {
    drawnFor = section.clientWidth;
    picture.innerHTML = pictureMarkup(shown, drawnFor);
  };
  return {
    show(working) {
      if (resizes === null) {
        resizes = new ResizeObserver(() => {
          if (shown !== null && section.clientWidth !== drawnFor) draw();
        });
        resizes.observe(section);
      }
      shown = working;
      section.innerHTML = workingMarkup(working);
      picture = section.querySelector('.working-picture-place');
      section.hidden = false;
      draw();
    },
    clear() {
      shown = null;
      section.hidden = true;
      section.replaceChildren();
    },
  };
}

// ---- fitting ----

// The columns follow the box's width, and the rows the window's height, so
// that the whole dialogue, the button below it and the line that says what
// to do now (`guide`) are in view together, from 6 rows to 16.
function fitter(term, fit, box, guide) {
  return () => {
    // Printing lays the page out anew, and the terminal keeps its size.
    if (matchMedia('print').matches) return null;
    const proposed = fit.proposeDimensions();
    const row = box.querySelector('.xterm-rows > div');
    if (!proposed || !(proposed.cols > 0) || !row) return null;
    const rows = rowsThatFit(box, guide, row.getBoundingClientRect().height);
    return proposed.cols === term.cols && rows === term.rows ? null : {cols: proposed.cols, rows};
  };
}

// The rows of `rowHeight` that fit (fitter).
function rowsThatFit(box, guide, rowHeight) {
  const style = getComputedStyle(box);
  const below = guide.getBoundingClientRect().bottom - box.getBoundingClientRect().bottom;
  const room = window.innerHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) - below - 24;
  return Math.max(FEWEST_ROWS, Math.min(MOST_ROWS, Math.floor(room / rowHeight)));
}

// The size that the terminal fits to in `box` once it is open, told before
// it is made, so that it is drawn at that size from the first: a cell as
// xterm.js 5.5 measures it (its font's "W" on a canvas; a row as many
// pixels high as the font's box, a column the row's width over the columns,
// each row a whole number of pixels wide) and beside the rows a scroll bar
// as wide as the page's (the room that the page keeps for it, page.html),
// or of 15 pixels where scroll bars take none; `cell` is the cell's width
// and height and the spacing of the letters in it. Where the guess is wrong
// (a browser without the canvas's measure, where `cell` is null), the
// terminal is resized once open, before anything is written to it.
function expectedSize(box, guide) {
  const usual = {cols: 80, rows: MOST_ROWS, cell: null};
  if (typeof OffscreenCanvas !== 'function') return usual;
  const context = new OffscreenCanvas(1, 1).getContext('2d');
  context.font = `${FONT_SIZE}px ${FONT}`;
  const {width, fontBoundingBoxAscent: ascent, fontBoundingBoxDescent: descent} = context.measureText('W');
  if (!(width > 0 && ascent + descent > 0)) return usual;
  const scrollBar = window.innerWidth - document.documentElement.clientWidth || 15;
  const room = parseInt(getComputedStyle(box).width, 10) - scrollBar;
  let cols = Math.floor(room / width);
  while (cols > 2 && Math.floor(room / (Math.round(width * cols) / cols)) < cols) --cols;
  const rowHeight = Math.ceil((ascent + descent) * devicePixelRatio) / devicePixelRatio;
  if (cols <= 2) return usual;
  const cellWidth = Math.round(width * cols) / cols;
  // The letters' spacing makes a character a cell wide, the character's own
  // width measured as xterm.js measures it on the page: 32 of them, to the
  // whole pixel.
  const spacing = cellWidth - Math.round(width * 32) / 32;
  return {cols, rows: rowsThatFit(box, guide, rowHeight), cell: {width: cellWidth, height: rowHeight, spacing}};
}

// The terminal resized, and the screen drawn again by the session at the
// new size.
function resizeTerminal(term, session, {cols, rows}) {
  const {before, after} = session.resize(cols, rows);
  term.write(before, () => term.resize(cols, rows));
  term.write(after);
}

// Scrolls the page as little as it takes to have the terminal's top, and
// as much as fits of what is below it down to `last`, in view.
function bringIntoView(box, last) {
  const top = box.getBoundingClientRect().top;
  const bottom = last.getBoundingClientRect().bottom;
  if (top < 0) window.scrollBy(0, top);
  else if (bottom > window.innerHeight) window.scrollBy(0, Math.min(top, bottom - window.innerHeight));
}

// ---- input methods ----

// What input methods compose the page takes from the composition's own
// events, and an on-screen keyboard's other text xterm.js takes from its
// text area's input events. (xterm.js 5.5 reads a composed word back from
// its text area on timers, and a key pressed as the word is committed,
// Space say, makes it send another part of the text area.)
function captureInputMethods(term, box, currentSession) {
  const byThePage = (event) => event.stopPropagation();
  box.addEventListener('compositionstart', byThePage, true);
  box.addEventListener('compositionupdate', (event) => {
    byThePage(event);
    currentSession().compose(event.data);
  }, true);
  box.addEventListener('compositionend', (event) => {
    byThePage(event);
    currentSession().compose('');
    currentSession().type(event.data);
  }, true);
  box.addEventListener('keydown', (event) => { if (event.keyCode === 229) byThePage(event); }, true);
  // A key's character that xterm.js has sent from its keypress, a space
  // say, is not inserted into the text area by the browser too: each
  // insertion is a step of the browser's undo history, which holds the text
  // that it changed for as long as the page is open.
  let pressed = false;
  term.textarea.addEventListener('keydown', () => { pressed = false; }, true);
  term.textarea.addEventListener('keypress', () => { pressed = true; }, true);
  term.textarea.addEventListener('beforeinput', (event) => {
    if (pressed && event.inputType === 'insertText' && !event.isComposing) event.preventDefault();
    pressed = false;
  });
  term.textarea.addEventListener('input', (event) => {
    // An on-screen keyboard's Backspace and Enter, which come with no key of
    // their own.
    if (event.inputType === 'deleteContentBackward') currentSession().type('\x7f');
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') currentSession().type('\r');
  });
}

// ---- the focus ----

// The keys that the browser keeps: Tab and Shift+Tab leave the terminal but
// during the key wait, where they are keys; while the values are typed,
// Ctrl+V (Cmd+V) is the browser's paste, as Ctrl+Shift+V is. A click or tap
// on the page during a run, but on a control that works, leaves the typing
// with the terminal (a disabled button gets no mouse events, so the focus is
// brought back).
function keepFocus(term, currentSession) {
  let tabbing = false;
  const running = () => !currentSession().over;
  term.attachCustomKeyEventHandler((event) => {
    const session = currentSession();
    if (session.keyMode && !session.over) return true;
    if (event.key === 'Tab') {
      if (event.type === 'keydown') tabbing = true;
      return false;
    }
    const paste = (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v';
    return !paste;
  });
  document.addEventListener('mousedown', (event) => {
    const control = event.target.closest('a[href], button:not([disabled]), input, select, textarea, #terminal');
    if (running() && control === null) event.preventDefault();
  });
  // A Tab is over once its key is up, wherever the focus went (Firefox moves
  // the focus after the key's own events), or once the terminal has the focus
  // again.
  document.addEventListener('keyup', (event) => {
    if (event.key === 'Tab') setTimeout(() => { tabbing = false; });
  }, true);
  term.textarea.addEventListener('focus', () => { tabbing = false; });
  term.textarea.addEventListener('blur', (event) => {
    if (running() && !tabbing && event.relatedTarget === null) {
      setTimeout(() => { if (running() && document.activeElement === document.body) term.focus(); });
    }
  });
  // The line being typed is the text area's own text, as a screen reader
  // shows and reads it back: xterm.js empties it when the focus goes and
  // after a paste (which the browser is not to insert as well), and an
  // on-screen keyboard's text goes into it, so it is put back after each
  // input, but while an input method composes a word there.
  const showTheLine = () => { term.textarea.value = textAreaLine(currentSession()); };
  term.textarea.addEventListener('focus', showTheLine);
  term.textarea.addEventListener('input', (event) => {
    if (!event.isComposing && event.inputType !== 'insertCompositionText') showTheLine();
  });
  term.textarea.addEventListener('paste', (event) => {
    event.preventDefault();
    showTheLine();
  });
}

// Enter and Space press `button` whatever the mouse did before: Firefox
// lets neither press a button once a mouse press was taken by the page
// (xterm.js takes every press on the terminal), even after the focus came
// to the button by Tab.
function pressableFromTheKeyboard(button) {
  let spaceDown = false;  // Space presses as it goes up, if it went down on the button
  button.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    if (event.key === ' ') spaceDown = true;
    else if (!event.repeat) button.click();
  });
  button.addEventListener('keyup', (event) => {
    if (event.key !== ' ' || !spaceDown) return;
    spaceDown = false;
    button.click();
  });
  button.addEventListener('blur', () => { spaceDown = false; });
}

// ---- the terminal ----

// The page's terminal emulator, of `cols` and `rows`, drawing with the
// session's width rule; what the user types goes to the session that
// `currentSession` gives.
function createTerminal(currentSession, {cols, rows}) {
  const term = new Terminal({convertEol: false, rows, cols, fontSize: FONT_SIZE, fontFamily: FONT,
                             allowProposedApi: true});
  term.unicode.register(unicodeWidths);
  term.unicode.activeVersion = unicodeWidths.version;
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.onData((data) => currentSession().type(data));
  return {term, fit};
}

// Opens the terminal in the page's box, in place of the first screen, and
// the page's concerns around it: its size, input methods, the focus, which
// it takes.
function openTerminal({term, fit}, page, currentSession) {
  page.box.replaceChildren();
  term.open(page.box);
  term.textarea.setAttribute('aria-label', 'Tastiera del programma: scrivi qui i numeri');
  const fitting = fitter(term, fit, page.box, page.guide);
  const refit = () => {
    const size = fitting();
    if (size) resizeTerminal(term, currentSession(), size);
  };
  // The first size is taken at once: nothing is shown yet. Later ones draw
  // the screen again (resizeTerminal).
  const first = fitting();
  if (first) term.resize(first.cols, first.rows);
  currentSession().setSize(term.cols, term.rows);
  captureInputMethods(term, page.box, currentSession);
  keepFocus(term, currentSession);
  term.focus();
  afterTheNextFrame(() => {
    new ResizeObserver(refit).observe(page.box);
    window.addEventListener('resize', refit);
    bringIntoView(page.box, page.guide);
  });
}

// Runs `then` once the page's next frame is drawn.
const afterTheNextFrame = (then) => requestAnimationFrame(() => setTimeout(then));

// ---- a run's life ----

// The runs of the program on `terminal`, one after another, each a new
// instance of what `compiled()` gives with a Session of its own, made ready
// as the last run ends, so that Ricomincia has only to start it. The first
// run's `opening`, what the program writes before it first waits, is shown
// before the program starts, which it does once the terminal is drawn,
// without waiting for the program. `page` holds the parts of the page that
// a run changes; `open()` opens the terminal, which takes the keys from then
// on, and `typedAhead()` gives the keys typed before, the first run's first.
// Gives `run`, which starts the next run, and `currentSession`.
function runner(compiled, opening, {term}, page, open, typedAhead) {
  let session = null;  // the run's that is on the screen
  let opened = false;

  // A run's start, its reset to its prompt, goes to the terminal in one
  // write: xterm.js takes a write on a timer, but the first after the user's
  // input at once, and an input of nothing (which the session takes as
  // nothing) has the next frame show the prompt.
  let start = null;  // what the run starting now has written so far
  const show = (text) => {
    if (start === null) term.write(text);
    else start += text;
  };
  const showStart = () => {
    term.input('', true);
    term.write(start);
    start = null;
  };

  const setMode = (mode) => {
    document.body.dataset.mode = mode;
    page.guide.textContent = GUIDANCE[mode];
  };

  // The run's end, told once the end line is on the screen, never before:
  // what the run still has to show is shown, then cleared. xterm.js draws
  // what it has taken at the next frame, before the page's own callbacks of
  // that frame run.
  const showEnd = (status, said) => term.write(`\r\n${endLine(status)}\r\n`, () => requestAnimationFrame(() => {
    document.body.dataset.status = String(status);
    document.body.dataset.mode = 'ended';
    page.guide.textContent = endedGuidance(status);
    page.announce([...said, endedGuidance(status)]);
    page.again.disabled = false;
    // Enter or Space starts the next run, from the keyboard alone; the
    // dialogue and the button stay in view.
    page.again.focus({preventScroll: true});
    bringIntoView(page.box, page.guide);
  }));

  let next = null;
  function prepare(shownAhead = null) {
    const narrator = new Narrator(page.announce);
    const thisSession = new Session({
      show: (text) => { if (session === thisSession) show(text); },
      edited: () => { if (session === thisSession) term.textarea.value = textAreaLine(thisSession); },
      changed: setMode,
      wrote: (text) => narrator.wrote(text),
      waiting: (mode) => narrator.waiting(mode),
      ended: (status) => {
        next = prepare();
        showEnd(status & 0xff, narrator.take());
      },
    });
    // What the program hands to the page beside its terminal
    // (src/console/terminal/page.h): the working of its sum, the object of
    // working_as_json, shown once the terminal has taken the result, which
    // came before.
    const besideTheTerminal = {
      showWorking: (bytes) => {
        if (thisSession.over) return;
        const working = JSON.parse(new TextDecoder().decode(bytes));
        narrator.workingShown();
        term.write('', () => { if (session === thisSession) page.working.show(working); });
      },
    };
    const make = () => compiled().then((program) => programInstance(createSommaFrazioni, program,
        shownAhead === null ? thisSession : withOpeningShown(thisSession, shownAhead), besideTheTerminal));
    const made = shownAhead === null ? make() : null;
    return {thisSession, instance: () => made ?? make()};
  }
  next = prepare(opening);

  // Every run but the first starts on the page as the last one left it.
  function clearTheLastRun() {
    page.again.disabled = true;
    page.log.replaceChildren();
    page.working.clear();
    document.body.dataset.status = '';
    // The key that ended the last run went up on "Ricomincia": xterm.js,
    // which never saw it go up, would take text inserted without key events
    // (an on-screen keyboard's, dictation's) for that key's and drop it.
    term.textarea.dispatchEvent(new KeyboardEvent('keyup', {key: 'Unidentified'}));
    term.focus();
    bringIntoView(page.box, page.guide);
  }

  function run() {
    const {thisSession, instance} = next;
    if (opened) {
      setMode('line');
      clearTheLastRun();
    }
    start = opened ? RESET + BRACKETED_PASTE : BRACKETED_PASTE;
    thisSession.setSize(term.cols, term.rows);
    session = thisSession;
    const runMain = () => instance().then((made) => {
      // main runs until it first waits, its prompt written.
      const status = made.ccall('main', 'number', [], [], {async: true});
      if (start !== null) showStart();
      return status;
    }).then((status) => thisSession.finish(status), cannotRun);
    if (opened) {
      runMain();
    } else {
      opened = true;
      open();
      thisSession.write(opening);
      showStart();
      setMode('line');
      thisSession.type(typedAhead());
      afterTheNextFrame(runMain);
    }
  }

  return {run, currentSession: () => session};
}

// The face of `session` that the program writes to and reads from, which
// takes the program's first bytes for the `opening` that was shown ahead of
// them, and checks them against it.
function withOpeningShown(session, opening) {
  let ahead = opening;
  return {
    write(bytes) {
      const same = Math.min(ahead.length, bytes.length);
      if (bytes.subarray(0, same).some((byte, i) => byte !== ahead[i])) {
        throw new Error('the program began otherwise than the page showed');
      }
      ahead = ahead.subarray(same);
      if (same < bytes.length) session.write(bytes.subarray(same));
    },
    readInput: (capacity) => session.readInput(capacity),
    nextKeyByte: (timeoutMs) => session.nextKeyByte(timeoutMs),
    setKeyMode: (on) => session.setKeyMode(on),
  };
}

// Starts the page's runs of the program that `compiled` compiles, which
// begins with `opening`, in a terminal of `size`: the first at once, the
// next with Ricomincia. The first run takes first the keys that
// `typedAhead()` gives.
function startPage(page, compiled, opening, size, typedAhead) {
  let runs = null;
  const currentSession = () => runs.currentSession();
  const terminal = createTerminal(currentSession, size);
  runs = runner(compiled, opening, terminal, page, () => openTerminal(terminal, page, currentSession), typedAhead);
  page.again.addEventListener('click', runs.run);
  pressableFromTheKeyboard(page.again);
  runs.run();
}

function cannotRun() {
  const problem = document.getElementById('problem');
  problem.textContent = CANNOT_RUN;
  problem.hidden = false;
  document.getElementById('terminal').hidden = true;
  document.body.dataset.mode = 'cannot-run';
}

// ---- the page's parts ----

// Bytes written in base64: by the browser where it can, else by hand.
function fromBase64(base64) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// Runs the scripts that the page holds back as text (page.html), in their
// order.
function runTheScriptsHeldBack() {
  for (const held of document.querySelectorAll('script.held-back')) {
    const script = document.createElement('script');
    script.text = held.text;
    held.replaceWith(script);
  }
}

// Starts the page, from the end of its body, where all of it is there: its
// first frame shows the terminal's first screen, and once it is drawn the
// scripts held back run and the first run starts; the program's WebAssembly
// is compiled once, when the first run starts it. Without WebAssembly, or
// without a part of the page, says so.
function loadPage() {
  const log = document.getElementById('spoken');
  const page = {
    box: document.getElementById('terminal'),
    again: document.getElementById('again'),
    guide: document.getElementById('guide'),
    log,
    announce: announcer(log),
    working: workingShower(document.getElementById('working')),
  };
  // The terminal's size is the one that it fits to once open, below it the
  // guide as the first run shows it, so that it is drawn once at its size.
  page.guide.textContent = GUIDANCE.line;
  const size = expectedSize(page.box, page.guide);
  if (size.cell) drawFirstScreen(page.box, PROGRAM_OPENING, size, {family: FONT, size: FONT_SIZE});
  const typedAhead = keysTypedAhead();
  afterTheNextFrame(() => {
    try {
      runTheScriptsHeldBack();
      if (typeof Terminal !== 'function' || typeof createSommaFrazioni !== 'function' ||
          typeof WebAssembly !== 'object') {
        throw new Error('not loaded');
      }
      let program = null;
      const compiled = () => {
        program ??= Promise.resolve().then(() => WebAssembly.compile(fromBase64(PROGRAM_WASM)));
        return program;
      };
      startPage(page, compiled, new TextEncoder().encode(PROGRAM_OPENING), size, typedAhead);
    } catch {
      typedAhead();
      cannotRun();
    }
  });
}

loadPage();
