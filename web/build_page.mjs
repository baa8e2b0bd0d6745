// Puts the page together as one file that needs nothing else, opened from
// disk or from any web server: the terminal emulator, its style and its
// addon that fits it to its box, the program's script, the line discipline,
// the working's drawing and the page's own script inline (the last four made
// smaller by terser, the others as they come), and the program's WebAssembly
// in base64.
// Beside it, a folder to serve as it is from a static web server as an
// installable web app that works offline (site.mjs).
//   node build_page.mjs PROGRAM_JS OUTPUT_HTML SITE_FOLDER
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {minify} from 'terser';
import {writeSite} from './site.mjs';

const [programJs, output, site] = process.argv.slice(2);
if (!programJs || !output || !site) {
  console.error('usage: node build_page.mjs PROGRAM_JS OUTPUT_HTML SITE_FOLDER');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (path) => readFileSync(path, 'utf8');
const xterm = join(here, 'node_modules', '@xterm', 'xterm');
const fit = join(here, 'node_modules', '@xterm', 'addon-fit');
// Inside a script element, only "</script" would end it early, and "<!--"
// would change how the rest is read.
const asScript = (code) => {
  if (code.includes('<!--')) throw new Error('a script with "<!--" cannot be inline');
  return code.replace(/<\/script/gi, '<\\/script');
};
const withoutSourceMap = (code) => code.replace(/\n\/\/# sourceMappingURL=.*$/, '');

const smaller = async (code) => (await minify(code, {compress: {passes: 2}, mangle: true})).code;

const parts = {
  '/*XTERM_CSS*/': read(join(xterm, 'css', 'xterm.css')),
  '/*XTERM_JS*/': asScript(withoutSourceMap(read(join(xterm, 'lib', 'xterm.js')))),
  '/*FIT_JS*/': asScript(withoutSourceMap(read(join(fit, 'lib', 'addon-fit.js')))),
  '/*PROGRAM_JS*/': asScript(await smaller(read(programJs))),
  '/*PROGRAM_WASM*/': readFileSync(programJs.replace(/\.js$/, '.wasm')).toString('base64'),
  '/*LINE_DISCIPLINE_JS*/': asScript(await smaller(read(join(here, 'line_discipline.js')))),
  '/*WORKING_JS*/': asScript(await smaller(read(join(here, 'working.js')))),
  '/*TERMINAL_JS*/': asScript(await smaller(read(join(here, 'terminal.js')))),
};
let page = read(join(here, 'page.html'));
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) throw new Error(`page.html has no ${mark}`);
  page = page.replace(mark, () => text);
}
writeFileSync(output, page);

writeSite(page, site);
