// Puts the page together as one file that needs nothing else, opened from
// disk or from any web server: the terminal emulator, its style and its
// addon that fits it to its box, the program's script, the line discipline,
// the working's drawing and the page's own script inline (the last four made
// smaller by terser, the others as they come), and the program's WebAssembly
// in base64.
// Beside it, a folder to serve as it is from a static web server as an
// installable web app that works offline: the same page as index.html, with
// a web app manifest and a service worker, and the icon.
//   node build_page.mjs PROGRAM_JS OUTPUT_HTML SITE_FOLDER
import {createHash} from 'node:crypto';
import {mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {minify} from 'terser';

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

// ---- the web app ----

// The page opened from disk registers nothing; served, it names its manifest
// and registers the service worker.
const APP_HEAD = `<link rel="manifest" href="manifest.webmanifest">
<link rel="apple-touch-icon" href="somma-frazioni-192.png">
<meta name="theme-color" content="#1f6fb2">
<script>
if ('serviceWorker' in navigator && location.protocol !== 'file:') navigator.serviceWorker.register('sw.js');
</script>
</head>`;
const manifest = `${JSON.stringify({
  name: 'Somma di tre frazioni',
  short_name: 'Somma frazioni',
  description: 'Somma tre frazioni con il metodo del minimo comune multiplo.',
  lang: 'it',
  start_url: './',
  scope: './',
  display: 'standalone',
  background_color: '#ffffff',
  theme_color: '#1f6fb2',
  icons: [
    {src: 'somma-frazioni.svg', sizes: 'any', type: 'image/svg+xml'},
    {src: 'somma-frazioni-192.png', sizes: '192x192', type: 'image/png'},
  ],
}, null, 2)}\n`;
const icons = join(here, '..', 'icon');
const appFiles = {
  'index.html': page.replace('</head>', () => APP_HEAD),
  'manifest.webmanifest': manifest,
  'somma-frazioni.svg': readFileSync(join(icons, 'somma-frazioni.svg')),
  'somma-frazioni-192.png': readFileSync(join(icons, 'somma-frazioni-192.png')),
};
// The version that the service worker keeps: a digest of every file it keeps.
const digest = createHash('sha256');
for (const [name, contents] of Object.entries(appFiles)) digest.update(name).update(contents);
const version = `somma-frazioni-${digest.digest('hex').slice(0, 16)}`;
appFiles['sw.js'] = read(join(here, 'service_worker.js')).replace('/*VERSION*/', version);
rmSync(site, {recursive: true, force: true});
mkdirSync(site, {recursive: true});
for (const [name, contents] of Object.entries(appFiles)) writeFileSync(join(site, name), contents);
