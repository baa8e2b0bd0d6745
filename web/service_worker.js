// The web app's service worker: it keeps one version of the page, whole,
// for when the network is not there, and gives way to a new one whole. Each
// request goes to the network first, so that a new version served is the one
// that opens at once; without the network the kept version answers, every
// file of it from one cache. A new version's worker keeps its files before it
// takes over, then drops every cache but its own. (The build writes the
// version, a digest of the files, in place of VERSION.)
'use strict';

const VERSION = '/*VERSION*/';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'somma-frazioni.svg', 'somma-frazioni-192.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(VERSION).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name !== VERSION).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const {request} = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).catch(async () => {
    const kept = await caches.open(VERSION).then((cache) => cache.match(request, {ignoreSearch: true}));
    return kept ?? Response.error();
  }));
});
