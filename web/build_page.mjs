// Puts the page together as one file that needs nothing else, opened from
// disk or from any web server: the terminal emulator, its style and its
// addon that fits it to its box, the program (with its WebAssembly inside),
// the line discipline and the page's own script, inline.
//   node build_page.mjs PROGRAM_JS OUTPUT_HTML
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const [programJs, output] = process.argv.slice(2);
if (!programJs || !output) {
  console.error('usage: node build_page.mjs PROGRAM_JS OUTPUT_HTML');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (path) => readFileSync(path, 'utf8');
const xterm = join(here, 'node_modules', '@xterm', 'xterm');
const fit = join(here, 'node_modules', '@xterm', 'addon-fit');
// Inside a script element, only "</script" would end it early.
const asScript = (code) => code.replace(/<\/script/gi, '<\\/script');

const parts = {
  '/*XTERM_CSS*/': read(join(xterm, 'css', 'xterm.css')),
  '/*XTERM_JS*/': asScript(read(join(xterm, 'lib', 'xterm.js')).replace(/\n\/\/# sourceMappingURL=.*$/, '')),
  '/*FIT_JS*/': asScript(read(join(fit, 'lib', 'addon-fit.js')).replace(/\n\/\/# sourceMappingURL=.*$/, '')),
  '/*PROGRAM_JS*/': asScript(read(programJs)),
  '/*LINE_DISCIPLINE_JS*/': asScript(read(join(here, 'line_discipline.js'))),
  '/*TERMINAL_JS*/': asScript(read(join(here, 'terminal.js'))),
};
let page = read(join(here, 'page.html'));
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) throw new Error(`page.html has no ${mark}`);
  page = page.replace(mark, () => text);
}
writeFileSync(output, page);
