// Keeps the game playable offline, one whole build at a time. Each build installs
// into a cache of its own (its id is filled in by scripts/web_site.py) and is
// used only once every one of its files is there, so a dropped download leaves
// the previous build in charge, whole. The page is asked of the network first,
// for a few seconds; a page of another build than this worker's is not served
// (its files may not be here yet): the update finishes in the background and
// the next visit shows it.
const BUILD = '@BUILD@';
const CACHE = 'stackway-' + BUILD;
const FILES = @PRECACHE@;
const NETWORK_SECONDS = 3;

self.addEventListener('install', event => {
  // The hashed files are cached by the browser for a year, so these come from its
  // cache after a first visit: nothing is downloaded twice.
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(n => n.startsWith('stackway-') && n !== CACHE).map(n => caches.delete(n))))
    .then(() => self.clients.claim()));
});

const buildOf = page => (/<meta name="stackway-build" content="([^"]*)"/.exec(page) || [])[1];

function withTimeout(promise, seconds) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timeout')), seconds * 1000);
    promise.then(v => { clearTimeout(timer); resolve(v); }, e => { clearTimeout(timer); reject(e); });
  });
}

async function page(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match('./');
  try {
    const response = await withTimeout(fetch(request), NETWORK_SECONDS);
    if (!response.ok) throw new Error(String(response.status));
    const text = await response.clone().text();
    if (!kept || buildOf(text) === BUILD) return response;
  } catch (e) {
    if (!kept) throw e;
  }
  return kept;
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request).catch(() => Response.error()));
    return;
  }
  event.respondWith(caches.open(CACHE)
    .then(cache => cache.match(request, {ignoreSearch: true}))
    .then(hit => hit || fetch(request)));
});
