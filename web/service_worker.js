// The web app's service worker: it keeps one version of the page, whole,
// for when the network is not there, and gives way to a new one whole. Each
// request goes to the network first, so that a new version served is the one
// that opens at once; without the network the kept version answers, every
// file of it from one cache. A new version's worker keeps its files before it
// takes over, then drops the caches of its own older versions, and no other.
// (The build writes the version, a digest of the files, in place of VERSION,
// and the files in place of FILES.)
'use strict';

const VERSION = '/*VERSION*/';
const FILES = '/*FILES*/';
// The caches of this app in this folder of the site: another app of the site,
// or another copy of this one in another folder, has caches of its own.
const OWN = `somma-frazioni ${self.registration.scope} `;
const CACHE = OWN + VERSION;

// Both past the browser's HTTP cache, which would take a file that a server
// sends with no Cache-Control as fresh for a while: a new version's files are
// the server's own, never the last version's.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith(OWN) && name !== CACHE)
          .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const {request} = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request.url, {cache: 'no-cache'}).catch(async () => {
    const kept = await caches.open(CACHE).then((cache) => cache.match(request, {ignoreSearch: true}));
    return kept ?? Response.error();
  }));
});
