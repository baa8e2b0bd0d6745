// What a screen reader is told of a run: each time the program waits for
// the user, what it wrote since it last waited, as one announcement in the
// page's log, in words as a teacher reads them, with what to do now.
import {GUIDANCE, MCM_FOR_LISTENING, MCM_LINE, PROMPT, PROMPT_FOR_LISTENING, RESULT_FOR_LISTENING, RESULT_LINE,
  WORKING_BELOW} from './texts.mjs';

const LOG_ITEMS = 100;

// The pattern of a program's line that `shown` makes of its numbers.
const NUMBER = '\0';
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const pattern = (shown) => new RegExp(`^${shown(NUMBER, NUMBER).split(NUMBER).map(escaped).join('(-?\\d+)')}$`);
const FOR_LISTENING = [
  [pattern(() => PROMPT), () => PROMPT_FOR_LISTENING],
  [pattern(MCM_LINE), MCM_FOR_LISTENING],
  [pattern(RESULT_LINE), RESULT_FOR_LISTENING],
];

// A line of the program's for the ear: its signs as words, as the working
// says them.
export function forListening(line) {
  for (const [shown, heard] of FOR_LISTENING) {
    const match = line.match(shown);
    if (match) return heard(...match.slice(1)).replace(/-(?=\d)/g, 'meno ');
  }
  return line.replace(/\be'/g, 'è').replace(/ \/ /g, ' fratto ').replace(/-(?=\d)/g, 'meno ');
}

// The page's log for screen readers, `log`: each item one announcement,
// said once. A browser tells a screen reader of no change to a live region
// while its document is still being read (Firefox and Orca hear none of
// them): what is announced by then waits for the document to be read.
export function announcer(log) {
  const add = (sentences) => {
    const item = document.createElement('p');
    item.textContent = sentences.join(' ');
    log.append(item);
    while (log.childElementCount > LOG_ITEMS) log.firstElementChild.remove();
  };
  return (sentences) => {
    if (document.readyState !== 'loading') add(sentences);
    else document.addEventListener('DOMContentLoaded', () => add(sentences), {once: true});
  };
}

// What a run has told, and has to tell, to `announce(sentences)`.
export class Narrator {
  constructor(announce) {
    this.announce = announce;
    this.line = '';       // the program's line being written
    this.untold = [];     // its whole lines not told yet
    this.mode = null;     // the mode when it last told
    this.working = 'none';  // whether the run has its working: 'none', 'untold', 'told'
  }

  // What the program wrote, as text.
  wrote(text) {
    text.split('\n').forEach((piece, i) => {
      if (i > 0) {
        this.untold.push(this.line);
        this.line = '';
      }
      this.line += piece;
    });
  }

  // The run's working is under the terminal: said once, with the result.
  workingShown() {
    if (this.working === 'none') this.working = 'untold';
  }

  // The program waits for the user in `mode`: what it wrote since it last
  // waited is told, with what to do now, once.
  waiting(mode) {
    const lines = this.take();
    if (lines.length > 0 || mode !== this.mode) this.announce([...lines, GUIDANCE[mode]]);
    this.mode = mode;
  }

  // The run ended: the lines not told yet, for the page to tell with the end.
  take() {
    const lines = (this.line === '' ? this.untold : [...this.untold, this.line]).map(forListening);
    this.untold = [];
    this.line = '';
    if (this.working !== 'untold') return lines;
    this.working = 'told';
    return [...lines, WORKING_BELOW];
  }
}
