// The model of the terminal's screen that the session draws by: where each
// character of the cursor's row stands at the terminal's width, and how the
// cursor is moved back to a place of it.
import {cells} from './widths.mjs';

// The characters on the cursor's row of the screen, since its last line
// break, and where each goes at `columns` columns: a character that does not
// fit in what is left of a row of the terminal starts the next, as the
// terminal wraps it. Each place is kept as its character comes, so that
// taking characters back costs the same on a row of any length.
export class ScreenRow {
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
export function moveBetween(from, to) {
  const up = from.row - to.row;
  return `\r${up > 0 ? `\x1b[${up}A` : ''}${to.column > 0 ? `\x1b[${to.column}C` : ''}`;
}

// Clears the screen and what has scrolled off it, and puts the cursor home.
export const CLEAR_ALL = '\x1b[H\x1b[2J\x1b[3J';
