// The web app to serve from a static web server: a folder that holds the page
// as index.html, with a web app manifest, a service worker and the icon.
// writeSite(page, folder) writes it; the build calls it once, and the site's
// tests to make another version of the same page.
import {createHash} from 'node:crypto';
import {mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const icons = join(here, '..', 'icon');

// The page opened from disk registers nothing; served, it names its manifest
// and its icon for the home screen of iOS and iPadOS, and registers the
// service worker.
const APP_HEAD = `<link rel="manifest" href="manifest.webmanifest">
<link rel="apple-touch-icon" href="somma-frazioni-180.png">
<meta name="theme-color" content="#1f6fb2">
<script>
if ('serviceWorker' in navigator && location.protocol !== 'file:') navigator.serviceWorker.register('sw.js');
</script>
</head>`;

// The icons, as the manifest lists them; each is a file of icon/.
export const ICONS = [
  {src: 'somma-frazioni.svg', sizes: 'any', type: 'image/svg+xml'},
  {src: 'somma-frazioni-192.png', sizes: '192x192', type: 'image/png'},
  {src: 'somma-frazioni-512.png', sizes: '512x512', type: 'image/png'},
  {src: 'somma-frazioni-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable'},
];

// No "id": a relative one is resolved against the site's origin, not the
// folder, so that two copies of the app in two folders of one site would be
// one app to the browser; without it each copy is its own start URL.
const MANIFEST = `${JSON.stringify({
  name: 'Somma di tre frazioni',
  short_name: 'Somma frazioni',
  description: 'Somma tre frazioni con il metodo del minimo comune multiplo.',
  lang: 'it',
  start_url: './',
  scope: './',
  display: 'standalone',
  background_color: '#ffffff',
  theme_color: '#1f6fb2',
  categories: ['education'],
  icons: ICONS,
}, null, 2)}\n`;

// Writes the web app of `page` into `folder`, emptied first. The service
// worker's version is a digest of every file that it keeps, so that any
// change to any of them is a new version.
export function writeSite(page, folder) {
  const files = {
    'index.html': page.replace('</head>', () => APP_HEAD),
    'manifest.webmanifest': MANIFEST,
  };
  for (const name of [...ICONS.map((icon) => icon.src), 'somma-frazioni-180.png']) {
    files[name] = readFileSync(join(icons, name));
  }
  const digest = createHash('sha256');
  for (const [name, contents] of Object.entries(files)) digest.update(name).update('\0').update(contents);
  const version = digest.digest('hex').slice(0, 16);
  const worker = readFileSync(join(here, 'service_worker.js'), 'utf8');
  files['sw.js'] = worker.replace('/*VERSION*/', version).replace("'/*FILES*/'",
      () => JSON.stringify(['./', ...Object.keys(files)]));
  rmSync(folder, {recursive: true, force: true});
  mkdirSync(folder, {recursive: true});
  for (const [name, contents] of Object.entries(files)) writeFileSync(join(folder, name), contents);
}
