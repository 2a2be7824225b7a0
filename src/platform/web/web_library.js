// The page's side of the browser back-end (web_platform.cpp): the yielding sleep, the canvas,
// the pointer, full screen, and Web Audio fed by our own mixer. The page (web/index.html) may
// listen through Module.morvelinFrame (each picture shown), Module.morvelinAudio (the sound's
// context and its output, once open) and Module.morvelinClosed (the game has ended).
mergeInto(LibraryManager.library, {
  $MorvelinWeb: {
    canvas: null,
    context: null,
    image: null,
    channel: null,
    wake: null,
    delay: 0,
    audio: null,
    output: null,
    nextFrame: 0, // the audio clock's sample where the next buffer starts
    rate: 22050,
    // About 20 ms queued ahead of what the sound card plays: a restart is heard that much later
    // (14 to 20 ms, in buffers of 128 frames), plus the browser's own output delay.
    lead: 0.02,
    restartLead: 0.1,
  },

  // Wakes `wake` after `delay` ms. A timer set from a timer's callback five deep is held to at
  // least 4 ms: a shorter one is set from a message instead, which is not.
  $MorvelinWake__deps: ['$MorvelinWeb'],
  $MorvelinWake: function(wake, delay) {
    var web = MorvelinWeb;
    if (delay >= 4) {
      setTimeout(wake, delay);
      return;
    }
    if (!web.channel) {
      web.channel = new MessageChannel();
      web.channel.port1.onmessage = function() {
        var woken = web.wake;
        web.wake = null;
        if (web.delay > 0) setTimeout(woken, web.delay); else woken();
      };
    }
    web.wake = wake;
    web.delay = delay;
    web.channel.port2.postMessage(0);
  },

  morvelin_web_sleep__deps: ['$MorvelinWake'],
  morvelin_web_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      // A page that steps a headless run frame by frame (the tests) holds it here.
      var hold = Module['morvelinHold'] && Module['morvelinHold']();
      if (hold) hold.then(function() { MorvelinWake(wakeUp, ms); });
      else MorvelinWake(wakeUp, ms);
    });
  },

  // A timer's delay is a whole number of milliseconds, and it comes a little after it (0.1 to
  // 0.5 ms, more on a busy machine); the game's clock counts whole milliseconds, so that a wake
  // within the millisecond of `at` costs nothing and one past it a millisecond of the frame. The
  // timer is aimed at `at` less its usual lateness and a margin, and what is left when it comes
  // early is given back to the browser in messages until `at` (a tenth of a millisecond or so).
  morvelin_web_sleep_until__deps: ['$MorvelinWeb', '$MorvelinWake'],
  morvelin_web_sleep_until: function(at) {
    Asyncify.handleSleep(function(wakeUp) {
      var web = MorvelinWeb;
      if (!web.untilChannel) {
        web.timerLate = 0.3; // what the timers have come late by, on average
        web.untilChannel = new MessageChannel();
        web.untilChannel.port1.onmessage = function() { web.untilStep(); };
        web.untilStep = function() {
          if (performance.now() >= web.until) {
            var wake = web.untilWake;
            web.untilWake = null;
            wake();
          } else {
            web.untilChannel.port2.postMessage(0);
          }
        };
      }
      web.until = at;
      web.untilWake = wakeUp;
      var set = performance.now();
      var delay = Math.round(at - set - web.timerLate - 0.25);
      if (delay < 1) {
        web.untilStep();
        return;
      }
      setTimeout(function() {
        var late = Math.min(2, Math.max(0, performance.now() - set - delay));
        web.timerLate += (late - web.timerLate) / 16;
        web.untilStep();
      }, delay);
    });
  },

  morvelin_web_open_screen__deps: ['$MorvelinWeb', '$MorvelinWatchFullScreen'],
  morvelin_web_open_screen: function() {
    var web = MorvelinWeb;
    MorvelinWatchFullScreen();
    web.canvas = Module['canvas'] || document.getElementById('screen');
    if (!web.canvas) return 0;
    web.canvas.width = 320;
    web.canvas.height = 240;
    web.context = web.canvas.getContext('2d', {alpha: false});
    if (!web.context) return 0;
    web.image = null;
    // A canvas the browser took away (a hidden page short of memory) comes back blank.
    web.blank = false;
    if (web.restored) web.canvas.removeEventListener('contextrestored', web.restored);
    web.restored = function() { web.blank = true; };
    web.canvas.addEventListener('contextrestored', web.restored);
    return 1;
  },

  morvelin_web_show__deps: ['$MorvelinWeb'],
  morvelin_web_show: function(rgba, isFrame, changed) {
    var web = MorvelinWeb;
    if (!web.context) return;
    // The picture straight from the wasm memory, seen anew once the memory has grown. The first
    // picture, and the first after the browser gave the canvas back blank, is put whatever it is.
    if (!web.image || web.image.data.buffer !== HEAPU8.buffer || web.imageAt !== rgba) {
      web.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 240 * 4), 320, 240);
      web.imageAt = rgba;
      changed = 1;
    }
    if (changed || web.blank) web.context.putImageData(web.image, 0, 0);
    web.blank = false;
    if (Module['morvelinFrame']) Module['morvelinFrame'](web.context, isFrame != 0);
  },

  morvelin_web_hide_pointer__deps: ['$MorvelinWeb'],
  morvelin_web_hide_pointer: function() {
    var canvas = Module['canvas'] || document.getElementById('screen');
    if (canvas) canvas.style.cursor = 'none';
  },

  // The window is gone: nothing of the page keeps hold of this run (the page may start another).
  morvelin_web_closed__deps: ['$MorvelinWeb'],
  morvelin_web_closed: function() {
    var web = MorvelinWeb;
    if (web.fullScreenWatch) document.removeEventListener('fullscreenchange', web.fullScreenWatch);
    web.fullScreenWatch = null;
    if (web.canvas && web.restored) web.canvas.removeEventListener('contextrestored', web.restored);
    web.restored = null;
    if (Module['morvelinClosed']) Module['morvelinClosed']();
  },

  // The end of main(), with its exit status, whether the run got under way or not.
  morvelin_web_ended: function(status) {
    if (Module['morvelinEnded']) Module['morvelinEnded'](status);
  },

  // A file of the player's was stored: into the browser's storage at once (files.js).
  morvelin_web_file_stored: function(name) {
    if (Module['morvelinSync']) Module['morvelinSync']().catch(function() {});
    if (Module['morvelinFileStored']) Module['morvelinFileStored'](UTF8ToString(name));
  },

  // In full screen the browser takes ESC to leave it, and the page may see the key as well (as it
  // goes, or just after): that ESC is the browser's, not the game's.
  // Watched from the window's opening, so that the moment full screen was left is known.
  $MorvelinWatchFullScreen__deps: ['$MorvelinWeb'],
  $MorvelinWatchFullScreen: function() {
    var web = MorvelinWeb;
    if (web.fullScreenWatch) return;
    web.leftFullScreenMs = -1e9;
    web.fullScreenWatch = function() {
      if (!document.fullscreenElement) web.leftFullScreenMs = performance.now();
    };
    document.addEventListener('fullscreenchange', web.fullScreenWatch);
  },

  morvelin_web_escape_is_browsers__deps: ['$MorvelinWeb', '$MorvelinWatchFullScreen'],
  morvelin_web_escape_is_browsers: function() {
    var web = MorvelinWeb;
    MorvelinWatchFullScreen();
    return document.fullscreenElement || performance.now() - web.leftFullScreenMs < 500 ? 1 : 0;
  },

  morvelin_web_message: function(text, caption) {
    window.alert(UTF8ToString(caption) + '\n\n' + UTF8ToString(text));
  },

  morvelin_web_toggle_full_screen: function() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      var box = document.getElementById('box') || document.documentElement;
      if (box.requestFullscreen) box.requestFullscreen();
    }
  },

  // The sound card's side, on the audio thread: plays the buffers it was sent, one after the
  // other, and says how many frames it has played. With none waiting it plays silence and loses
  // nothing: the next buffer comes late, whole.
  // It says so every 8 quanta (46 ms), with the audio clock's frame: the page reckons what has
  // been played since from the clock (a message every quantum woke the page 172 times a second).
  $MorvelinWorklet: JSON.stringify("class MorvelinOutput extends AudioWorkletProcessor {\n" +
    "  constructor() { super(); this.queue = []; this.at = 0; this.played = 0; this.starved = 0; this.quanta = 0;\n" +
    "    this.port.onmessage = (e) => this.queue.push(e.data); }\n" +
    "  process(inputs, outputs) {\n" +
    "    const left = outputs[0][0], right = outputs[0][1] || left;\n" +
    "    let i = 0;\n" +
    "    while (i < left.length && this.queue.length) {\n" +
    "      const b = this.queue[0], n = Math.min(left.length - i, b.left.length - this.at);\n" +
    "      left.set(b.left.subarray(this.at, this.at + n), i);\n" +
    "      right.set(b.right.subarray(this.at, this.at + n), i);\n" +
    "      i += n; this.at += n;\n" +
    "      if (this.at === b.left.length) { this.queue.shift(); this.at = 0; }\n" +
    "    }\n" +
    "    this.played += i; this.starved += left.length - i;\n" +
    "    if (++this.quanta % 8 === 0) this.port.postMessage({played: this.played, starved: this.starved, at: currentFrame + left.length});\n" +
    "    return true;\n" +
    "  }\n" +
    "}\n" +
    "registerProcessor('morvelin-output', MorvelinOutput);\n"),

  morvelin_web_audio_open__deps: ['$MorvelinWeb', '$MorvelinWorklet'],
  morvelin_web_audio_open: function(rate) {
    var web = MorvelinWeb;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var audio;
    try {
      audio = new Context({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      audio = new Context({latencyHint: 'interactive'}); // the buffers then are resampled
    }
    web.audio = audio;
    web.rate = rate;
    web.output = audio.createGain();
    web.output.connect(audio.destination);
    web.nextFrame = 0;
    web.sent = 0;
    web.played = 0;
    web.playedAt = 0;
    web.starved = 0;
    web.worklet = null;
    web.workletPending = false;
    // An AudioWorklet where the page may have one (a secure page) and the card runs at our rate;
    // elsewhere buffers scheduled on the audio clock.
    if (audio.audioWorklet && audio.sampleRate === rate && window.Blob && window.URL) {
      web.workletPending = true;
      var url = URL.createObjectURL(new Blob([MorvelinWorklet], {type: 'text/javascript'}));
      audio.audioWorklet.addModule(url).then(function() {
        var node = new AudioWorkletNode(audio, 'morvelin-output', {numberOfInputs: 0, outputChannelCount: [2]});
        node.port.onmessage = function(e) {
          web.played = e.data.played;
          web.playedAt = e.data.at;
          web.starved = e.data.starved;
        };
        node.connect(web.output);
        web.worklet = node;
        web.workletPending = false;
      }, function() {
        web.workletPending = false;
      });
    }
    // Browsers start sound only on a gesture of the player: the first key press or click, or a
    // touch once the finger is lifted (a touch counts as a gesture only then).
    web.start = function() {
      if (audio.state !== 'running') audio.resume();
    };
    web.gestures = ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
    web.gestures.forEach(function(type) {
      window.addEventListener(type, web.start, true);
    });
    if (Module['morvelinAudio']) Module['morvelinAudio'](audio, web.output);
    return 1;
  },

  morvelin_web_audio_wanted__deps: ['$MorvelinWeb'],
  morvelin_web_audio_wanted: function(chunk) {
    var web = MorvelinWeb;
    var audio = web.audio;
    if (!audio || audio.state !== 'running' || web.workletPending) return 0;
    var frames;
    if (web.worklet) {
      // Played since the worklet last said: the clock's frames since, while anything was queued.
      var played = Math.min(web.sent, web.played + Math.max(0, audio.currentTime * web.rate - web.playedAt));
      frames = Math.floor((web.lead * web.rate - (web.sent - played)) / chunk) * chunk;
      return frames > 0 ? frames : 0;
    }
    var now = audio.currentTime * web.rate;
    // The first start, or the page held too long: go on well ahead of what plays, as the clock
    // of a sound card just started leaps, and a buffer given a moment already past loses what
    // it should have played by then. The queue then shrinks to the lead as the clock moves.
    // Buffers start on whole samples of the clock, so that none is played between two samples.
    if (web.nextFrame < now + 128) web.nextFrame = Math.ceil(now + web.restartLead * web.rate);
    frames = Math.floor((now + web.lead * web.rate - web.nextFrame) / chunk) * chunk;
    return frames > 0 ? frames : 0;
  },

  // At each sound command: how far ahead of the sound card it will take effect, for the page.
  morvelin_web_audio_command__deps: ['$MorvelinWeb'],
  morvelin_web_audio_command: function() {
    var web = MorvelinWeb;
    var audio = web.audio;
    if (!audio || audio.state !== 'running' || !Module['morvelinSoundCommand']) return;
    var played = Math.min(web.sent, web.played + Math.max(0, audio.currentTime * web.rate - web.playedAt));
    var ahead = web.worklet ? (web.sent - played) / web.rate : web.nextFrame / web.rate - audio.currentTime;
    Module['morvelinSoundCommand'](1000 * ahead, 1000 * ((audio.baseLatency || 0) + (audio.outputLatency || 0)));
  },

  morvelin_web_audio_queue__deps: ['$MorvelinWeb'],
  morvelin_web_audio_queue: function(samples, frames) {
    var web = MorvelinWeb;
    var audio = web.audio;
    var left = new Float32Array(frames);
    var right = new Float32Array(frames);
    var at = samples >> 1;
    for (var i = 0; i < frames; ++i) {
      left[i] = HEAP16[at + 2 * i] / 32768;
      right[i] = HEAP16[at + 2 * i + 1] / 32768;
    }
    if (web.worklet) {
      // Nothing is played before the first buffer.
      if (web.sent === 0) web.playedAt = audio.currentTime * web.rate;
      web.worklet.port.postMessage({left: left, right: right}, [left.buffer, right.buffer]);
      web.sent += frames;
      return;
    }
    var buffer = audio.createBuffer(2, frames, web.rate);
    buffer.copyToChannel(left, 0);
    buffer.copyToChannel(right, 1);
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(web.output);
    source.start(web.nextFrame / web.rate);
    web.nextFrame += frames;
  },

  morvelin_web_audio_close__deps: ['$MorvelinWeb'],
  morvelin_web_audio_close: function() {
    var web = MorvelinWeb;
    if (!web.audio) return;
    web.gestures.forEach(function(type) {
      window.removeEventListener(type, web.start, true);
    });
    web.audio.close();
    web.audio = null;
  },
});
