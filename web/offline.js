// The page plays again without the network once it has been visited: its files are kept by
// service_worker.js. A page that cannot have one (opened from a file, or an insecure address)
// plays as before.
(function() {
  'use strict';
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  addEventListener('load', function() {
    navigator.serviceWorker.register('service_worker.js').catch(function(error) {
      console.warn('morvelin: the page will not play offline', error);
    });
  });
})();
