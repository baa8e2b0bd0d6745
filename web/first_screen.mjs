// The page's first screen: the terminal's opening drawn by the page, before
// xterm.js is even read, as xterm.js then draws it (page.mjs opens the
// terminal in its place), and the keys typed while it is shown, as xterm.js
// would send them.
import {ScreenRow} from './screen_rows.mjs';

// The terminal's first screen, `opening` at `cols` and `rows` with the
// cursor after it, drawn in `box` as the terminal draws it in `font` (its
// family and size) with cells as `cell` gives them (their width and height,
// the spacing of the letters in them): xterm.js 5.5's rows of cells, each
// row as wide as its cells and as high as a cell, the block of the focused
// cursor, the box's scroll bar. The terminal, made and written once the
// page's first frame is drawn, takes its place unseen.
export function drawFirstScreen(box, opening, {cols, rows, cell}, font) {
  const screen = document.createElement('div');
  screen.id = 'first-screen';
  screen.setAttribute('aria-hidden', 'true');
  screen.style.cssText = `font-family: ${font.family}; font-size: ${font.size}px; ` +
      `letter-spacing: ${cell.spacing}px; height: ${rows * cell.height}px`;
  const shown = rowsOf(opening, cols);
  for (const text of shown) {
    const row = document.createElement('div');
    row.style.cssText = `width: ${Math.round(cell.width * cols)}px; height: ${cell.height}px; ` +
        `line-height: ${cell.height}px`;
    if (text !== '') row.append(span(text));
    screen.append(row);
  }
  screen.lastChild.append(span(' ', 'cursor'));
  box.append(screen);
}

const span = (text, className = '') => Object.assign(document.createElement('span'), {textContent: text, className});

// The rows that `text` fills at `cols` columns, as the terminal wraps it
// (the session's rule, ScreenRow), a line end starting a row: the last is
// the cursor's.
function rowsOf(text, cols) {
  return text.split('\n').flatMap((line) => {
    const row = new ScreenRow(cols);
    for (const character of line) row.push(character);
    const rows = Array(row.end.row + 1).fill('');
    row.characters.forEach((character, i) => { rows[row.start(i).row] += character; });
    return rows;
  });
}

// The keys typed while the first screen is shown, before the terminal has
// the focus, as xterm.js sends them: a character, Enter, Backspace. Gives
// `take()`, which gives them and stops.
export function keysTypedAhead() {
  let typed = '';
  const keep = (event) => {
    if (document.activeElement !== document.body || event.ctrlKey || event.altKey || event.metaKey ||
        event.isComposing) {
      return;
    }
    const sent = {Enter: '\r', Backspace: '\x7f'}[event.key] ?? ([...event.key].length === 1 ? event.key : null);
    if (sent === null) return;
    event.preventDefault();
    typed += sent;
  };
  document.addEventListener('keydown', keep, true);
  return () => {
    document.removeEventListener('keydown', keep, true);
    return typed;
  };
}
