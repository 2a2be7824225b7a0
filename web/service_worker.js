// The page's files kept for a visit without the network. The network comes first, so that a new
// build is played the moment it is served (and what it brings replaces the kept copy); the copy
// kept serves only when the network fails. The cache is named by the build's hash, which the
// build writes in below, so that a new build leaves no file of an old one behind.
'use strict';

var CACHE = 'morvelin-@BUILD@';
var FILES = ['./', 'index.html', 'morvelin.js', 'morvelin.wasm', 'controls.js', 'page.css', 'offline.js',
             'manifest.webmanifest', 'icons/morvelin-16.png', 'icons/morvelin-32.png', 'icons/morvelin-48.png',
             'icons/morvelin-64.png', 'icons/morvelin-128.png', 'icons/morvelin-256.png'];
var KEPT = FILES.map(function(file) { return new URL(file, self.registration.scope).href; });

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) { return cache.addAll(FILES); })
                    .then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) { return name.indexOf('morvelin-') === 0 && name !== CACHE; })
                            .map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  // A file of the site, whatever the address asks of the page (?frames=...).
  var url = new URL(request.url);
  url.search = '';
  url.hash = '';
  var key = KEPT.indexOf(url.href) >= 0 ? url.href : null;
  if (!key) return;
  event.respondWith(fetch(request).then(function(response) {
    if (response.ok) {
      var copy = response.clone();
      event.waitUntil(caches.open(CACHE).then(function(cache) { return cache.put(key, copy); }));
    }
    return response;
  }, function() {
    return caches.match(key, {cacheName: CACHE}).then(function(kept) { return kept || Response.error(); });
  }));
});
