// The game offline: every file of the site is kept at the first visit and served from the keep,
// so a player on a train still plays. A new build has a new version and replaces the keep.
const KEEP = "tovrel-@VERSION@";
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(KEEP).then((keep) => keep.addAll(FILES.map((f) => "./" + f))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("tovrel-") && n !== KEEP).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  // The page under any query (a level to open) is the one page.
  const key = event.request.mode === "navigate" ? "./index.html" : event.request;
  event.respondWith(
    caches.open(KEEP).then((keep) => keep.match(key, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
