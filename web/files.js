// The player's files in the page ("MorBest.dat", "MorBest.replay", "morvelin.ini"): a directory
// of Emscripten's IndexedDB file system, mounted and read before the game starts (the game reads
// the best at start), the game's working directory. Module.morvelinSync() flushes it to
// IndexedDB (a Promise); the game's every stored file does so at once (web_library.js), and
// Module.morvelinStoreNow() puts the files there at once when the tab goes. Set by
// the page: Module.morvelinDirectory ("/morvelin" by default) and Module.morvelinOldBest, the
// localStorage key under which pages before this one kept the best as base64, carried over once;
// Module.morvelinFilesReady() is called once the files are read; Module.morvelinEnv, names and
// values put into the game's environment.
(function() {
  var dir = Module['morvelinDirectory'] || '/morvelin';
  var oldKey = Module['morvelinOldBest'] || null;
  var kept = false; // the directory is in IndexedDB
  var running = null;
  var queued = null;

  function problem(what, error) {
    var text = what + (error && error.message ? ' (' + error.message + ')' : '');
    console.warn('morvelin: ' + text);
    if (Module['morvelinFilesProblem']) Module['morvelinFilesProblem'](text);
  }

  function syncOnce() {
    return new Promise(function(resolve, reject) {
      FS.syncfs(false, function(error) { if (error) reject(error); else resolve(); });
    });
  }

  // One flush at a time; one asked for meanwhile runs once more after it, with what is there then.
  Module['morvelinSync'] = function() {
    if (!kept) return Promise.reject(new Error('the browser keeps no files for this page'));
    if (!running) {
      running = syncOnce().then(function() { running = null; }, function(error) {
        running = null;
        problem('the files could not be stored', error);
        throw error;
      });
      return running;
    }
    if (!queued) {
      queued = running.catch(function() {}).then(function() {
        queued = null;
        return Module['morvelinSync']();
      });
    }
    return queued;
  };

  // When the tab goes there is no waiting on a flush: every file of the directory is put into
  // IndexedDB in one transaction opened now, which the browser carries out as the page goes.
  // False where the browser keeps no files for the page.
  Module['morvelinStoreNow'] = function() {
    var db = kept && IDBFS.dbs[dir];
    if (!db) return false;
    try {
      var store = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite').objectStore(IDBFS.DB_STORE_NAME);
      FS.readdir(dir).forEach(function(name) {
        var path = dir + '/' + name;
        var stat = FS.stat(path);
        if (FS.isFile(stat.mode))
          store.put({'timestamp': stat.mtime, 'mode': stat.mode, 'contents': FS.readFile(path)}, path);
      });
      return true;
    } catch (error) {
      problem('the files could not be stored', error);
      return false;
    }
  };

  function oldBest() {
    var text = null;
    try { text = oldKey && localStorage.getItem(oldKey); } catch (e) { return null; }
    if (!text) return null;
    try {
      var bin = atob(text);
      var bytes = new Uint8Array(bin.length);
      for (var i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
      return bytes;
    } catch (e) {
      return null;
    }
  }

  // The best of an older page, once: into the file where there is none yet, and the old key goes
  // once the file is in IndexedDB (where the browser keeps none, the key stays for next time).
  function carryOver() {
    var bytes = oldBest();
    if (!bytes) return;
    var path = dir + '/MorBest.dat';
    var there = true;
    try { FS.stat(path); } catch (e) { there = false; }
    if (!there) FS.writeFile(path, bytes);
    if (!kept) return;
    Module['morvelinSync']().then(function() {
      try { localStorage.removeItem(oldKey); } catch (e) {}
    }, function() {});
  }

  Module['preRun'] = [function() {
    // The environment the page gives the game (Module.morvelinEnv): ENV is the module's own.
    var env = Module['morvelinEnv'] || {};
    Object.keys(env).forEach(function(name) { ENV[name] = env[name]; });
    FS.mkdir(dir);
    var mounted = true;
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (error) {
      mounted = false;
      problem('the browser keeps no files for this page: the best lasts until the page is left', error);
    }
    var ready = function() {
      carryOver();
      FS.chdir(dir);
      if (Module['morvelinFilesReady']) Module['morvelinFilesReady']();
      removeRunDependency('morvelin-files');
    };
    addRunDependency('morvelin-files');
    if (!mounted) { ready(); return; }
    FS.syncfs(true, function(error) {
      if (error) problem('the browser keeps no files for this page: the best lasts until the page is left', error);
      else kept = true;
      ready();
    });
  }].concat(Module['preRun'] || []);
})();
