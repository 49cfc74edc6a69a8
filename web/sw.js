// The game's service worker: plays the game offline after the first visit, and gives the page
// the cross-origin isolation headers its threads need where the host cannot send them.
//   - the page and the small files come from the network first (a new version reaches the
//     player on the next visit), from this version's copy when the network fails;
//   - the program's files are named by their hash (?v=...): once kept, always served from
//     the copy;
//   - every answer served here carries COOP/COEP (and CORP), so the page is isolated.
// tools/web.sh writes this version's name and files below.
const VERSION = /*WM_VERSION*/'dev'/*END*/;
const FILES = /*WM_FILES*/[]/*END*/;
const CACHE = 'wobblemoor-' + VERSION;
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // From the browser's HTTP cache where the page has just fetched them.
    await Promise.all(FILES.map(async (url) => {
      try {
        const r = await fetch(url);
        if (r.ok) await cache.put(url, r);
      } catch (e) { /* kept when the page asks for it */ }
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('wobblemoor-') && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

async function networkFirst(request, key) {
  const cache = await caches.open(CACHE);
  try {
    const response = await Promise.race([
      fetch(request),
      new Promise((_, reject) => setTimeout(() => reject(new Error('slow')), NETWORK_WAIT_MS)),
    ]);
    if (response.ok && key) await cache.put(key, response.clone());
    return response;
  } catch (e) {
    const kept = key && (await cache.match(key));
    if (kept) return kept;
    throw e;
  }
}

async function keptFirst(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(request);
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const here = new URL(self.registration.scope);
  const path = url.pathname.startsWith(here.pathname) ? url.pathname.slice(here.pathname.length) : null;
  let answer;
  if (request.mode === 'navigate' || path === '' || path === 'index.html') {
    // Kept under one name: the page with any query (?seed=...) is the same page offline.
    answer = networkFirst(request, 'index.html');
  } else if (path !== null && url.searchParams.has('v')) {
    answer = keptFirst(request);
  } else if (path !== null && FILES.includes(path)) {
    answer = networkFirst(request, path);
  } else {
    answer = fetch(request);
  }
  event.respondWith(answer.then(isolated));
});
