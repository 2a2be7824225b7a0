// The page's ways to play besides the keyboard, and its settings: on a touch screen the three
// lanes, SPACE and ESC as on-screen controls, handed to the game as its own keys
// (morvelin_web_press); the picture scaled by the largest whole factor in device pixels, so that
// every pixel of the game is a square of whole device pixels; the language and the volumes, kept
// in the native settings file that the game reads and writes (page_settings.cpp), in the page's
// IndexedDB directory (files.js). index.html calls MorvelinPage.attach(state, headless) once, and
// MorvelinPage.prepare(module) for each run's module: the module is a new one every run, so
// everything here looks up window.Module when it is called.
(function() {
  'use strict';


  // The controls, as morvelin_web_press numbers them.
  var LANES = [1, 2, 3];
  var SPACE = 4, ESCAPE = 5;
  // The lanes stand a third of the picture apart (lane.cpp): a lane's button takes its third.
  var THIRDS = [0, 320 / 3, 640 / 3, 320];

  var pageState = null;
  var hold = null; // the stepping hook of ?step=1, given to every run's module

  function attach(state, headless) {
    pageState = state;
    var box = document.getElementById('box');
    var canvas = document.getElementById('screen');
    var note = document.getElementById('note');
    var body = document.body;
    state.presses = 0;
    state.layout = null;

    // The controls live in the box, so that they stay in the browser's full screen.
    var layer = document.createElement('div');
    layer.id = 'controls';
    box.appendChild(layer);
    function control(number, text, label, lane) {
      var el = document.createElement('button');
      el.className = 'control' + (lane ? ' lane' : '');
      el.textContent = text;
      el.setAttribute('aria-label', label);
      el.dataset.control = number;
      layer.appendChild(el);
      return el;
    }
    var lanes = LANES.map(function(n) { return control(n, String(n), 'Lane ' + n + ' (keypad ' + n + ')', true); });
    var start = control(SPACE, 'SPACE', 'SPACE: start, next', false);
    var quit = control(ESCAPE, 'ESC', 'ESC: quit', false);

    // Fingers on each control: its key goes down with the first and up with the last.
    var fingers = {};
    var pointers = {};
    function send(number, down) {
      var press = window.Module && window.Module['_morvelin_web_press'];
      if (!press) return;
      press(number, down ? 1 : 0);
      state.presses += 1;
    }
    layer.addEventListener('pointerdown', function(e) {
      var el = e.target.closest ? e.target.closest('.control') : null;
      if (!el) return;
      e.preventDefault(); // no mouse events after it, no focus, no selection
      if (pointers[e.pointerId] !== undefined) return;
      var number = Number(el.dataset.control);
      pointers[e.pointerId] = number;
      fingers[number] = (fingers[number] || 0) + 1;
      el.classList.add('held');
      if (fingers[number] === 1) send(number, true);
    });
    function lift(e) {
      var number = pointers[e.pointerId];
      if (number === undefined) return;
      delete pointers[e.pointerId];
      fingers[number] -= 1;
      if (fingers[number] > 0) return;
      layer.querySelector('[data-control="' + number + '"]').classList.remove('held');
      send(number, false);
    }
    addEventListener('pointerup', lift, true);
    addEventListener('pointercancel', lift, true);
    addEventListener('contextmenu', function(e) { if (body.classList.contains('touch')) e.preventDefault(); });

    // Shown on a touch screen and at any touch; a key or a pad hides them again.
    function showControls(on) {
      if (body.classList.contains('touch') === on) return;
      body.classList.toggle('touch', on);
      layout();
    }
    addEventListener('pointerdown', function(e) { if (e.pointerType === 'touch') showControls(true); }, true);
    addEventListener('keydown', function(e) {
      if (!e.target.closest || !e.target.closest('#settings')) showControls(false);
    }, true);
    state.padUsed = function() { showControls(false); };

    // The browser lays out in 64ths of a CSS pixel: of the places near `css` whose 64ths fall
    // on a whole device pixel (every 8 CSS px at 2.625), the nearest; a picture between two
    // device pixels is drawn blurred. Without any, the one nearest a whole device pixel.
    function onDevicePixel(css, ratio) {
      var best = null;
      var centre = Math.round(css * ratio);
      for (var device = centre - 64; device <= centre + 64; ++device) {
        var at = Math.round(device / ratio * 64) / 64;
        var off = Math.abs(at * ratio - device);
        var score = (off < 1e-6 ? 0 : 1000 + off) + Math.abs(device - centre) / 1000;
        if (best === null || score < best.score) best = {score: score, at: at};
      }
      return best.at;
    }

    function place(el, x, y, w, h) {
      el.style.left = x + 'px';
      el.style.top = y + 'px';
      el.style.width = Math.max(0, w) + 'px';
      el.style.height = Math.max(0, h) + 'px';
    }

    // The picture at k device pixels to its pixel, the largest k that fits its room, on whole
    // device pixels. Upright, the lanes' buttons under the picture and SPACE and ESC below them;
    // lying, the buttons over the lanes and SPACE and ESC beside the picture.
    function layout() {
      var ratio = devicePixelRatio || 1;
      var width = innerWidth, height = innerHeight;
      var touch = body.classList.contains('touch');
      var upright = height >= width;
      var gap = 8;
      var bar = 44; // the buttons of the page's corners
      var said = 18; // the note's line between the picture and the lanes' buttons, upright
      var room = {x: 0, y: 0, w: width, h: height};
      var row = Math.min(64, Math.max(44, height * 0.08)); // SPACE and ESC, upright
      var side = Math.min(120, Math.max(64, width * 0.12)); // SPACE and ESC, lying
      if (touch && upright) room = {x: 0, y: bar, w: width, h: Math.max(0, height - bar - row - 96 - 2 * gap - said)}; // lanes at least 96 px high
      if (touch && !upright) room = {x: side + gap, y: 0, w: Math.max(0, width - 2 * (side + gap)), h: height};
      var k = Math.max(1, Math.floor(Math.min(room.w * ratio / 320, room.h * ratio / 240)));
      var w = 320 * k / ratio, h = 240 * k / ratio;
      var x = onDevicePixel(room.x + (room.w - w) / 2, ratio);
      var y = onDevicePixel(touch && upright ? bar : room.y + (room.h - h) / 2, ratio);
      canvas.style.position = 'absolute';
      canvas.style.left = x + 'px';
      canvas.style.top = y + 'px';
      canvas.style.width = w + 'px';
      canvas.style.height = h + 'px';
      state.layout = {factor: k, ratio: ratio, upright: upright, touch: touch};
      // The replay buttons (index.html) keep off the picture: lying, they go under ESC.
      var files = document.getElementById('files');
      if (files) {
        var beside = touch && !upright;
        files.classList.toggle('beside', beside);
        files.style.left = beside ? width - side - gap + 'px' : '';
        files.style.top = beside ? bar + Math.min(height - bar - gap, 120) + gap + 'px' : '';
        files.style.width = beside ? side + 'px' : '';
      }
      note.style.top = touch ? (upright ? y + h + gap / 2 : 2) + 'px' : '';
      if (!touch) return;
      var edge = function(i) { return i === 0 ? 0 : i === 3 ? width : x + THIRDS[i] * w / 320; };
      for (var i = 0; i < 3; ++i) {
        var left = upright ? edge(i) : x + THIRDS[i] * w / 320;
        var right = upright ? edge(i + 1) : x + THIRDS[i + 1] * w / 320;
        lanes[i].classList.toggle('over', !upright);
        if (upright) place(lanes[i], left + gap / 2, y + h + gap + said, right - left - gap, height - row - 2 * gap - (y + h + gap + said));
        else place(lanes[i], left, 0, right - left, height);
      }
      if (upright) {
        place(start, gap, height - row - gap, width * 0.62 - 1.5 * gap, row);
        place(quit, width * 0.62 + gap / 2, height - row - gap, width * 0.38 - 1.5 * gap, row);
      } else {
        place(start, gap, bar, side, height - bar - gap);
        place(quit, width - side - gap, bar, side, Math.min(height - bar - gap, 120));
      }
    }
    addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    // A change of the device pixel ratio (a zoom, another screen) is no resize everywhere.
    (function watchRatio() {
      matchMedia('(resolution: ' + (devicePixelRatio || 1) + 'dppx)').addEventListener('change', function() {
        layout();
        watchRatio();
      }, {once: true});
    })();
    body.classList.toggle('touch', matchMedia('(pointer: coarse)').matches);
    if (body.classList.contains('touch') && !headless) note.textContent = 'Tap to start the sound. SPACE starts, 1 2 3 throw, ESC quits.';
    layout();

    settingsPanel(state, headless);
    helpPanel(canvas);

    // Frame by frame, for the tests: a headless run given ?step=1 holds after each frame until
    // told how far to go (state.runTo), so that a driver can touch or press at a chosen frame.
    if (new URLSearchParams(location.search).get('step') === '1') {
      state.runTo = 0;
      state.held = false;
      var resume = null;
      hold = function() {
        if (state.frames < state.runTo || state.closed) return null;
        state.held = true;
        return new Promise(function(go) { resume = go; });
      };
      state.stepTo = function(frame) {
        state.runTo = frame;
        if (resume && state.frames < frame) {
          var go = resume;
          resume = null;
          state.held = false;
          go();
        }
      };
    }
  }

  // What a run's module takes from the page, set before the module starts.
  function prepare(module) {
    // The game reads $XDG_CONFIG_HOME/morvelin/morvelin.ini, and speaks the language of LANG
    // where the file names none, as natively (set in the module's environment by files.js).
    module['morvelinEnv'] = {
      XDG_CONFIG_HOME: '/',
      LANG: (navigator.language || 'C').replace('-', '_') + '.UTF-8',
    };
    module['morvelinPadUsed'] = function() { if (pageState && pageState.padUsed) pageState.padUsed(); };
    if (hold) module['morvelinHold'] = hold;
  }

  // The settings file is in IndexedDB with the page's other files: written only once the run's
  // files are read (else the read would put the old file over it), then flushed.
  function keep() {
    var m = window.Module;
    if (!m || typeof m['morvelinSync'] !== 'function') return Promise.resolve();
    return m['morvelinSync']().catch(function(e) { console.warn('morvelin: cannot keep the settings', e); });
  }

  // A button under the picture that opens and closes a panel of its own; `opened` (if any) fills
  // the panel in each time it opens. The panel.
  function addPanel(id, buttonText, label, html, opened) {
    var open = document.createElement('button');
    open.id = id + '-open';
    open.textContent = buttonText;
    open.setAttribute('aria-controls', id);
    open.setAttribute('aria-expanded', 'false');
    var panel = document.createElement('div');
    panel.id = id;
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-label', label);
    panel.innerHTML = html;
    var box = document.getElementById('box');
    box.appendChild(open);
    box.appendChild(panel);
    open.addEventListener('click', function() {
      var opening = !panel.classList.contains('open');
      if (opening && opened) opened();
      panel.classList.toggle('open', opening);
      open.setAttribute('aria-expanded', String(opening));
    });
    return panel;
  }

  function settingsPanel(state, headless) {
    // A run from the address reads no settings, as a headless run natively.
    if (headless) return;

    var panel = addPanel('settings', 'Settings', 'Settings',
      '<label>Language <select name="language"><option value="ja">日本語 (katakana)</option>' +
      '<option value="en">English</option></select></label>' +
      '<label>Effects <input type="range" name="effects_volume" min="0" max="100" step="5"></label>' +
      '<label>Music <input type="range" name="music_volume" min="0" max="100" step="5"></label>',
      function() {
        panel.querySelector('[name=language]').value = setting('language');
        panel.querySelector('[name=effects_volume]').value = setting('effects_volume');
        panel.querySelector('[name=music_volume]').value = setting('music_volume');
      });
    // The running module, once its files are read; else none.
    function ready() {
      var m = window.Module;
      return m && m['calledRun'] && state.filesReady && m['_morvelin_web_setting'] ? m : null;
    }
    // Called straight, not through ccall, which waits for the game's own sleep to end.
    function withStrings(m, texts, call) {
      var pointers = texts.map(function(text) {
        var size = m['lengthBytesUTF8'](text) + 1;
        var at = m['_malloc'](size);
        m['stringToUTF8'](text, at, size);
        return at;
      });
      try {
        return call.apply(null, pointers);
      } finally {
        pointers.forEach(function(at) { m['_free'](at); });
      }
    }
    function setting(name) {
      var m = ready();
      if (!m) return '';
      return withStrings(m, [name], function(at) { return m['UTF8ToString'](m['_morvelin_web_setting'](at)); });
    }
    function change(section, name, value) {
      var m = ready();
      if (!m) return false;
      return withStrings(m, [section, name, String(value)], m['_morvelin_web_change_setting']) === 1;
    }
    // The volumes are heard at once; the language shows from the next start, so the page
    // starts again once the file is kept.
    panel.addEventListener('change', function(e) {
      var name = e.target.name;
      if (name === 'language') {
        if (change('display', 'language', e.target.value)) keep().then(function() { location.reload(); });
      } else if (change('sound', name, e.target.value)) {
        keep();
      }
    });
  }

  // How to play, in the README's words, opened and closed again by its button; the canvas
  // takes its name from it.
  function helpPanel(canvas) {
    addPanel('help', 'Help', 'How to play',
      '<p>Three creatures hang side by side on chains. After a random wait each lane says "GO" and its ' +
      'creature falls, faster and faster. Pin it with a dart before it reaches the bottom: the higher you ' +
      'catch it, the more points (200 at best). Throw before GO and you wound the creature and score ' +
      'nothing ("NO!!"). Three games make a match; the best match total is kept.</p>' +
      '<dl><dt>Keys</dt><dd>SPACE starts the match, closes a settled game and a result table; keypad 1, 2, 3 ' +
      '(Num Lock on) or the digits 1, 2, 3 throw the left, middle and right dart; ESC quits at once; ' +
      'Alt+Enter is the full screen.</dd>' +
      '<dt>Touch</dt><dd>the buttons 1, 2, 3 under (or over) the lanes throw; SPACE and ESC as the keys.</dd>' +
      '<dt>Gamepad</dt><dd>west, south and east (x, a, b) or the D-pad\'s left, down and right throw; start ' +
      'is SPACE, back is ESC.</dd>' +
      '<dt>Score</dt><dd>a lane is worth 200 while its creature hangs, less and less as it falls; a game ' +
      'that scores 0 ends the match; after the third game a total above the best becomes the new best.' +
      '</dd></dl>');
    canvas.setAttribute('role', 'application');
    canvas.setAttribute('aria-label', 'Morvelin, the game');
    canvas.setAttribute('aria-describedby', 'help');
  }

  window.MorvelinPage = {attach: attach, prepare: prepare};
})();
