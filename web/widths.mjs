// The width of characters on the page's terminal: one rule, which the
// session counts cells with and xterm.js draws with, so that taking a
// character back rubs out the cells it was drawn in.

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
export function cellsOf(codePoint) {
  if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0)) return 0;
  if (codePoint < 0x300) return 1;
  const character = String.fromCodePoint(codePoint);
  if (ZERO_WIDTH.test(character)) return 0;
  const wide = WIDE_RANGES.some(([first, last]) => codePoint >= first && codePoint <= last);
  return wide || WIDE_EMOJI.test(character) ? 2 : 1;
}

export const cells = (character) => cellsOf(character.codePointAt(0));

// The width rule as xterm.js takes it (term.unicode.register), so that the
// terminal draws every character in the cells that the session counts. A
// character of no width joins the one before it, in its cells; xterm.js
// packs a character's properties as its width times 2, plus 1 if it joins.
export const unicodeWidths = {
  version: 'somma-frazioni',
  wcwidth: cellsOf,
  charProperties(codePoint, preceding) {
    const width = cellsOf(codePoint);
    if (width === 0 && preceding !== 0) return (preceding & 0b110) | 1;
    return width << 1;
  },
};
