// Keeps the game playable offline once it has loaded: every request of the site
// goes to the network first (so a new build shows at once) and falls back to the
// copy kept from the last visit.
const CACHE = 'stackway-site';
const SITE = ['./', 'index.html', 'stackway.js', 'stackway.wasm', 'stackway.data', 'manifest.webmanifest',
              'icon.svg', 'icon-maskable.svg'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(SITE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(response => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then(cache => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true}).then(hit => hit || Response.error())));
});
