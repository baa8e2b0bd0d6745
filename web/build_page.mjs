// Puts the page together as one file that needs nothing else, opened from
// disk or from any web server: the terminal emulator, its style and its
// addon that fits it to its box, the program's script and the page's own
// modules inline (those two made smaller by terser, the others as they
// come), the program's WebAssembly in base64, and what the program writes
// before it first waits, which the page shows before it starts the program
// (page.mjs: the first frame need not wait for it). The page's modules are
// joined into one script from page.mjs, each in the order of the imports,
// after those it imports, in a scope of its own that gives what it exports.
// Beside it, a folder to serve as it is from a static web server as an
// installable web app that works offline (site.mjs).
//   node build_page.mjs PROGRAM_JS OUTPUT_HTML SITE_FOLDER
import {readFileSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {minify} from 'terser';
import {programInstance} from './program.mjs';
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

// The modules that `entry` imports, and theirs, then `entry`, as one script.
// Each module is a function of its imports that gives its exports, named
// for its file: `import {a} from './x.mjs'` takes `a` from what x.mjs gave.
const IMPORT = /^import \{([^}]*)\} from '\.\/([\w]+)\.mjs';\n/gm;
const EXPORT = /^export (?:async )?(?:function\*?|class|const|let) ([\w$]+)/gm;
function joined(entry) {
  const done = new Set();
  const parts = [];
  const add = (name) => {
    if (done.has(name)) return;
    done.add(name);
    const source = read(join(here, `${name}.mjs`));
    const imports = [...source.matchAll(IMPORT)];
    for (const [, , from] of imports) add(from);
    const exports = [...source.matchAll(EXPORT)].map(([, exported]) => exported);
    const body = source.replace(IMPORT, (_, names, from) => `const {${names}} = module_${from};\n`)
        .replace(/^export /gm, '');
    if (/^(import|export)\b/m.test(body)) throw new Error(`${name}.mjs has an import or export of another form`);
    parts.push(`const module_${name} = (() => {\n${body}\nreturn {${exports.join(', ')}};\n})();\n`);
  };
  add(entry);
  return `'use strict';\n${parts.join('')}`;
}

// What the program writes before it first waits for the user, as text: it
// runs here as on the page, until its first read, its first key or its end.
async function opening(programJs) {
  const program = await WebAssembly.compile(readFileSync(programJs.replace(/\.js$/, '.wasm')));
  const written = [];
  let waited = null;
  const waits = new Promise((resolve) => { waited = resolve; });
  const wait = () => {
    waited();
    return new Promise(() => {});
  };
  const made = await programInstance(createRequire(import.meta.url)(resolve(programJs)), program,
      {write: (bytes) => { written.push(...bytes); }, readInput: wait, nextKeyByte: wait, setKeyMode: wait},
      {showWorking: wait});
  await Promise.race([waits, made.ccall('main', 'number', [], [], {async: true})]);
  return new TextDecoder('utf-8', {fatal: true}).decode(new Uint8Array(written));
}

// A string as a script's literal.
const literal = (text) => JSON.stringify(text).replace(/</g, '\\u003c');

const parts = {
  '/*XTERM_CSS*/': read(join(xterm, 'css', 'xterm.css')),
  '/*XTERM_JS*/': asScript(withoutSourceMap(read(join(xterm, 'lib', 'xterm.js')))),
  '/*FIT_JS*/': asScript(withoutSourceMap(read(join(fit, 'lib', 'addon-fit.js')))),
  '/*PROGRAM_JS*/': asScript(await smaller(read(programJs))),
  '/*PROGRAM_WASM*/': readFileSync(programJs.replace(/\.js$/, '.wasm')).toString('base64'),
  '/*PROGRAM_OPENING*/': literal(await opening(programJs)),
  '/*PAGE_JS*/': asScript(await smaller(joined('page'))),
};
let page = read(join(here, 'page.html'));
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) throw new Error(`page.html has no ${mark}`);
  page = page.replace(mark, () => text);
}
writeFileSync(output, page);

writeSite(page, site);
