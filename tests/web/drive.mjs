// Drives the browser build in the system's headless Chromium for the tests (tests/programs/web_test.cpp)
// and for the figures of the README: serves the static folder on loopback, opens the page and
// writes what it saw into an output folder.
//
//   node drive.mjs same SITE OUT FRAMES SCRIPT   a headless run: digests.txt, frame-N.rgb, best.bin
//                                                (the best that runs from the address keep)
//   node drive.mjs realtime SITE OUT BEST        keys in real time: title-*.rgb, dart.rgb, best-*.bin
//   node drive.mjs sound SITE OUT WANTED         the sound at the first gesture: sound.txt
//   node drive.mjs measure SITE OUT              load to first frame, frames per second, CPU
//   node drive.mjs address SITE OUT FRAMES SCRIPT BEST   a link's run beside the visitor's best:
//                                                visitor-best.bin, run-best.bin, title.rgb
//   node drive.mjs refused SITE OUT QUERY        a run from the address: note.txt, status.txt
//   node drive.mjs steps SITE OUT FRAMES SCRIPT WAY   a headless run held after each frame, the
//                                                script's key lines played at their frames by WAY
//                                                (touch: on a phone's on-screen controls; keys: the
//                                                keyboard), its pad lines by an injected gamepad:
//                                                digests.txt, frame-N.rgb
//   node drive.mjs phone SITE OUT                the page on a phone: a headless run's 90th frame
//                                                upright.png, upright.rgb, lying.png, lying.rgb;
//                                                the visitor's page's first tap: phone.txt
//   node drive.mjs offline SITE OUT              one visit, then the network gone and a reload:
//                                                title.rgb, played.rgb, offline.txt
//   node drive.mjs language SITE OUT             the title under en-US and ja-JP, the switch, and
//                                                after a reload: en.rgb, ja.rgb, switched.rgb,
//                                                reloaded.rgb, settings.ini, volume.txt
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [mode, site, out, ...rest] = process.argv.slice(2);
const browserPath = process.env.MORVELIN_CHROMIUM || '/usr/bin/chromium';

function serve(root) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
                 '.png': 'image/png', '.webmanifest': 'application/manifest+json'};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    // A page of the site's origin with no game on it.
    if (name === '/blank') { response.writeHead(200, {'Content-Type': 'text/html'}); response.end(); return; }
    const file = path.join(root, name === '/' ? 'index.html' : name);
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                               'Cache-Control': 'no-store'});
      response.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A phone: the Pixel 7's viewport, touch, and 2.625 device pixels to the CSS pixel.
const PHONE = {viewport: {width: 412, height: 839}, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true};

// The page speaks the browser's language, the native headless runs katakana: a Japanese browser,
// unless a test asks for another.
async function launch(device = {}) {
  const profile = fs.mkdtempSync(path.join(out, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    locale: 'ja-JP',
    ...device,
    executablePath: browserPath,
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--autoplay-policy=document-user-activation-required'],
    // Playwright lets pages play sound without a gesture; the page is to wait for one.
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
  });
  return context;
}

async function framesAtLeast(page, n, timeout = 60000) {
  await page.waitForFunction(n => window.morvelin && window.morvelin.frames >= n, n, {timeout, polling: 20});
}

async function canvasRgb(page) {
  const bytes = await page.evaluate(() => {
    const rgba = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
    const rgb = new Array(320 * 240 * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4) { rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2]; }
    return rgb;
  });
  return Buffer.from(bytes);
}

// A key held for two frames or so, as a player's finger holds it: a key pressed and let go within
// one frame's wait leaves no trace in the game, natively too.
async function tap(page, key) {
  await page.keyboard.down(key);
  await page.waitForTimeout(40);
  await page.keyboard.up(key);
}

// A keypad digit with Num Lock on, which playwright's keyboard cannot give (its keypad is that of
// Num Lock off): the same trusted key events, through the browser's own input of the protocol.
async function tapPad(page, digit) {
  const cdp = await page.context().newCDPSession(page);
  const key = {code: `Numpad${digit}`, key: `${digit}`, text: `${digit}`, windowsVirtualKeyCode: 96 + digit,
               nativeVirtualKeyCode: 96 + digit, location: 3};
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', ...key});
  await page.waitForTimeout(40);
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
  await cdp.detach();
}

// The visitor's best total, or with KEY the one that runs from the address keep.
async function bestBytes(page, key = 'MorBest.dat') {
  const text = await page.evaluate(key => localStorage.getItem(key), key);
  return text === null ? Buffer.alloc(0) : Buffer.from(text, 'base64');
}

async function same(page, base, frames, script) {
  const query = new URLSearchParams({frames, input: script, digest: '1', keep: process.env.MORVELIN_WEB_KEEP || '50'});
  await page.goto(`${base}/?${query}`);
  await page.waitForFunction(() => window.morvelin && window.morvelin.closed, null, {timeout: 150000, polling: 100});
  const digests = await page.evaluate(() => window.morvelin.digests);
  fs.writeFileSync(path.join(out, 'digests.txt'), digests.join('\n') + '\n');
  const kept = await page.evaluate(() => Object.keys(window.morvelin.kept));
  for (const n of kept) {
    const text = await page.evaluate(n => {
      const bytes = window.morvelin.kept[n];
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    }, n);
    fs.writeFileSync(path.join(out, `frame-${n}.rgb`), Buffer.from(text, 'base64'));
  }
  fs.writeFileSync(path.join(out, 'best.bin'), await bestBytes(page, ADDRESS_RUNS_BEST));
}

const ADDRESS_RUNS_BEST = 'MorBest.dat:address-runs';

// A visitor with a best of their own follows a link of a headless run, then comes back to play.
async function address(page, base, frames, script, bestBase64) {
  await page.goto(`${base}/blank`); // the page's origin, with no game running
  await page.evaluate(text => localStorage.setItem('MorBest.dat', text), bestBase64);
  await page.goto(`${base}/?${new URLSearchParams({frames, input: script})}`);
  await page.waitForFunction(() => window.morvelin && window.morvelin.closed, null, {timeout: 150000, polling: 100});
  fs.writeFileSync(path.join(out, 'visitor-best.bin'), await bestBytes(page));
  fs.writeFileSync(path.join(out, 'run-best.bin'), await bestBytes(page, ADDRESS_RUNS_BEST));
  await page.goto(`${base}/`);
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title.rgb'), await canvasRgb(page));
}

// A run from the address QUERY, to its end or its refusal: what the page's note says.
async function refused(page, base, query) {
  await page.goto(`${base}/?${query}`);
  await page.waitForFunction(() => window.morvelin && (window.morvelin.closed || window.morvelin.exitStatus !== null),
                             null, {timeout: 60000, polling: 50});
  const seen = await page.evaluate(() => ({note: document.getElementById('note').textContent,
                                           shown: getComputedStyle(document.getElementById('note')).display !== 'none',
                                           status: window.morvelin.exitStatus}));
  fs.writeFileSync(path.join(out, 'note.txt'), `${seen.shown ? seen.note : ''}\n`);
  fs.writeFileSync(path.join(out, 'status.txt'), `${seen.status === null ? 'none' : seen.status}\n`);
}

async function realtime(page, base, bestBase64) {
  await page.goto(`${base}/`);
  // The title stands still from its 64th frame.
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title-fresh.rgb'), await canvasRgb(page));
  await tap(page, 'Space');
  const pressed = await page.evaluate(() => window.morvelin.frames);
  // The closing wipe takes 21 frames; the throw comes early in the game, long before any lane
  // can sound GO (30 frames at the soonest): a foul, whose dart stands where the native one does.
  await framesAtLeast(page, pressed + 24);
  await tapPad(page, 2);
  const thrown = await page.evaluate(() => window.morvelin.frames);
  await framesAtLeast(page, thrown + 4);
  fs.writeFileSync(path.join(out, 'dart.rgb'), await canvasRgb(page));
  fs.writeFileSync(path.join(out, 'frames.txt'), `space ${pressed}\nthrown ${thrown}\n`);
  await tap(page, 'Escape');
  await page.waitForFunction(() => window.morvelin.closed, null, {timeout: 10000});
  fs.writeFileSync(path.join(out, 'best-after-quit.bin'), await bestBytes(page));
  // A best of its own, kept across reloads and written back at the close.
  await page.evaluate(text => localStorage.setItem('MorBest.dat', text), bestBase64);
  await page.reload();
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title-kept.rgb'), await canvasRgb(page));
  await tap(page, 'Escape');
  await page.waitForFunction(() => window.morvelin.closed, null, {timeout: 10000});
  fs.writeFileSync(path.join(out, 'best-kept.bin'), await bestBytes(page));
  await page.reload();
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title-reloaded.rgb'), await canvasRgb(page));
}

// Playwright runs each of its evaluations as a user gesture, which gives the page the sticky
// activation a visitor's click gives: an audio context opened after one starts at once. The sound
// test reads the page through the protocol's own evaluation instead, which is no gesture, so that
// the click is the page's first.
async function plainReader(page) {
  const cdp = await page.context().newCDPSession(page);
  return async (expression) => {
    const {result, exceptionDetails} = await cdp.send('Runtime.evaluate', {expression, returnByValue: true});
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  };
}

async function plainUntil(read, expression, what, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await read(expression))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

// WANTED: how many samples that are not silent the test compares; the recording goes on until it
// holds them, however long a busy machine makes the page take.
async function sound(page, base, wanted) {
  const read = await plainReader(page);
  await page.goto(`${base}/?record=1`);
  await plainUntil(read, 'window.morvelin && window.morvelin.frames >= 80 && window.morvelin.recorderReady === true',
                   'the title and the recorder');
  const before = await read('window.morvelin.audio.state');
  const activatedBefore = await read('navigator.userActivation.hasBeenActive');
  const box = await read('(() => { const r = document.getElementById("screen").getBoundingClientRect(); ' +
                         'return {x: r.x, y: r.y, width: r.width, height: r.height}; })()');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await plainUntil(read, 'window.morvelin.audio.state === "running"', 'the sound to start', 10000);
  await plainUntil(read, `window.morvelin.recording.reduce((n, b) => n + b.left.filter(v => v !== 0).length, 0) >= ${Number(wanted) || 1}`,
                   `${wanted} samples of sound`);
  const result = await read(`(() => {
    const m = window.morvelin;
    const blocks = m.recording;
    const rate = m.audio.sampleRate;
    const samples = [];
    let onset = null;
    for (const block of blocks) {
      for (let i = 0; i < block.left.length; ++i) {
        if (onset === null && Math.abs(block.left[i]) > 0) {
          onset = {time: block.time + i / rate, stampContext: block.stampContext, stampMs: block.stampMs};
        }
        if (onset !== null) samples.push(Math.round(block.left[i] * 32768));
      }
    }
    let latencyMs = null;
    if (onset && onset.stampContext !== undefined) {
      // The onset on the audio clock, as page time, less the gesture's page time.
      const onsetMs = onset.stampMs + (onset.time - onset.stampContext) * 1000;
      latencyMs = onsetMs - m.gestureMs + (m.audio.outputLatency || 0) * 1000;
    }
    return {rate, samples, latencyMs, baseLatencyMs: (m.audio.baseLatency || 0) * 1000,
            outputLatencyMs: (m.audio.outputLatency || 0) * 1000};
  })()`);
  fs.writeFileSync(path.join(out, 'sound.txt'),
                   `before ${before}\nactivated_before ${activatedBefore}\nrate ${result.rate}\n` +
                   `latency_ms ${result.latencyMs}\n` +
                   `base_latency_ms ${result.baseLatencyMs}\noutput_latency_ms ${result.outputLatencyMs}\n` +
                   `samples ${result.samples.join(' ')}\n`);
}

async function measure(page, base) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(`${base}/`);
  await framesAtLeast(page, 1);
  const firstFrameMs = await page.evaluate(() => window.morvelin.firstFrameMs);
  await tap(page, 'Space');
  await framesAtLeast(page, 100);
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
  await page.evaluate(() => { window.morvelin.commandToSoundMs = []; });
  const start = await metric();
  const f0 = await page.evaluate(() => window.morvelin.frames);
  const t0 = Date.now();
  await page.waitForTimeout(5000);
  const end = await metric();
  const f1 = await page.evaluate(() => window.morvelin.frames);
  const seconds = (Date.now() - t0) / 1000;
  const latency = await page.evaluate(() => {
    const list = window.morvelin.commandToSoundMs || [];
    const sorted = list.map(c => c.queued).sort((a, b) => a - b);
    return {count: list.length, min: sorted[0].toFixed(1), median: sorted[Math.floor(sorted.length / 2)].toFixed(1),
            max: sorted[sorted.length - 1].toFixed(1), browser: list.length ? list[list.length - 1].browser.toFixed(1) : 0};
  });
  fs.writeFileSync(path.join(out, 'measure.txt'),
                   `first_frame_ms ${firstFrameMs.toFixed(1)}\nframes_per_second ${((f1 - f0) / seconds).toFixed(1)}\n` +
                   `main_thread_busy_percent ${(100 * (end.TaskDuration - start.TaskDuration) / seconds).toFixed(1)}\n` +
                   `command_to_queue_out_ms count ${latency.count} min ${latency.min} median ${latency.median} max ${latency.max}\n` +
                   `browser_output_latency_ms ${latency.browser}\n`);
}

// The frames shown, and every 50th frame's picture, of a run that has closed.
async function writeFrames(page) {
  const digests = await page.evaluate(() => window.morvelin.digests);
  fs.writeFileSync(path.join(out, 'digests.txt'), digests.join('\n') + '\n');
  const kept = await page.evaluate(() => Object.keys(window.morvelin.kept));
  for (const n of kept) {
    const text = await page.evaluate(n => {
      const bytes = window.morvelin.kept[n];
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    }, n);
    fs.writeFileSync(path.join(out, `frame-${n}.rgb`), Buffer.from(text, 'base64'));
  }
}

// A gamepad of the Gamepad API's standard layout, which the test plugs in and out and presses.
const PAD_INJECTION = `(() => {
  const pads = [null, null, null, null];
  navigator.getGamepads = () => pads;
  window.testPad = {
    attach() { pads[0] = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
                          buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))}; },
    detach() { pads[0] = null; },
    set(button, down) { if (pads[0]) pads[0].buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0}; },
  };
})();`;
// SDL's button names, as the input scripts give them, in the standard layout.
const STANDARD_BUTTON = {a: 0, b: 1, x: 2, y: 3, leftshoulder: 4, rightshoulder: 5, back: 8, start: 9, leftstick: 10,
                         rightstick: 11, dpup: 12, dpdown: 13, dpleft: 14, dpright: 15, guide: 16};
// The script's keys as the page's on-screen controls (web_controls.h) and as the keyboard's keys.
const CONTROL = {kp1: 1, kp2: 2, kp3: 3, space: 4, escape: 5};
const KEY = {kp1: ['Numpad1', '1', 97], kp2: ['Numpad2', '2', 98], kp3: ['Numpad3', '3', 99], space: ['Space', ' ', 32],
             escape: ['Escape', 'Escape', 27]};

// The lines of an input script by frame, each "tap" split into its down and the next frame's up.
function scheduleOf(script) {
  const byFrame = new Map();
  const add = (frame, action) => { if (!byFrame.has(frame)) byFrame.set(frame, []); byFrame.get(frame).push(action); };
  for (const raw of script.split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const words = line.split(/\s+/);
    const frame = Number(words[0]);
    const pad = words[1] === 'pad';
    const [verb, what] = pad ? [words[2], words[3]] : [words[1], words[2]];
    if (verb === 'tap') { add(frame, {pad, verb: 'down', what}); add(frame + 1, {pad, verb: 'up', what}); }
    else add(frame, {pad, verb, what});
  }
  return [...byFrame.entries()].sort((a, b) => a[0] - b[0]);
}

async function steps(page, base, frames, script, way) {
  await page.addInitScript(PAD_INJECTION);
  const cdp = await page.context().newCDPSession(page);
  const query = new URLSearchParams({frames, digest: '1', step: '1', keep: '50'});
  await page.goto(`${base}/?${query}`);
  const fingers = new Map(); // control -> its touch point
  let nextId = 1;
  let presses = 0;
  const touch = async (control, down) => {
    if (down) {
      const at = await page.evaluate(n => {
        const r = document.querySelector(`[data-control="${n}"]`).getBoundingClientRect();
        return {x: r.x + r.width / 2, y: r.y + r.height / 2};
      }, control);
      fingers.set(control, {x: at.x, y: at.y, id: nextId++});
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [...fingers.values()]});
    } else {
      // Chromium lets go of the points a touchEnd names, the others staying down.
      const finger = fingers.get(control);
      fingers.delete(control);
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [finger]});
    }
    presses += 1;
    await page.waitForFunction(n => window.morvelin.presses === n, presses, {timeout: 10000});
  };
  // The protocol's key events may reach the page after their command returns: each is waited for.
  await page.evaluate(() => {
    window.keysSeen = 0;
    for (const type of ['keydown', 'keyup']) addEventListener(type, () => { window.keysSeen += 1; }, true);
  });
  let keys = 0;
  const key = async (name, down) => {
    const [code, k, vk] = KEY[name];
    await cdp.send('Input.dispatchKeyEvent', {type: down ? 'keyDown' : 'keyUp', code, key: k, windowsVirtualKeyCode: vk,
                                             nativeVirtualKeyCode: vk, ...(code.startsWith('Numpad') ? {location: 3} : {})});
    keys += 1;
    await page.waitForFunction(n => window.keysSeen === n, keys, {timeout: 10000});
  };
  for (const [frame, actions] of scheduleOf(script)) {
    if (frame > Number(frames)) break;
    await page.evaluate(n => window.morvelin.stepTo(n), frame);
    await page.waitForFunction(n => window.morvelin.held && window.morvelin.frames === n, frame, {timeout: 60000, polling: 5});
    for (const action of actions) {
      if (action.pad) {
        if (action.verb === 'attach' || action.verb === 'detach') await page.evaluate(v => window.testPad[v](), action.verb);
        else await page.evaluate(([b, d]) => window.testPad.set(b, d), [STANDARD_BUTTON[action.what], action.verb === 'down']);
      } else if (way === 'touch') {
        await touch(CONTROL[action.what], action.verb === 'down');
      } else {
        await key(action.what, action.verb === 'down');
      }
    }
  }
  await page.evaluate(n => window.morvelin.stepTo(n), Number(frames) + 1);
  await page.waitForFunction(() => window.morvelin.closed, null, {timeout: 150000, polling: 100});
  await writeFrames(page);
}

// The picture on the phone as the screen shows it, in device pixels, beside the canvas's own.
async function phone(page, base) {
  const read = await plainReader(page);
  // A headless run held at its 90th frame, so that the screen and the canvas show one picture.
  await page.goto(`${base}/?frames=200&step=1`);
  await plainUntil(read, 'window.morvelin && window.morvelin.held', 'the first frame');
  await read('window.morvelin.stepTo(90)');
  await plainUntil(read, 'window.morvelin.held && window.morvelin.frames === 90', 'the 90th frame');
  const lines = [];
  for (const [name, size] of [['upright', {width: 412, height: 839}], ['lying', {width: 839, height: 412}]]) {
    await page.setViewportSize(size);
    await plainUntil(read, `window.morvelin.layout.upright === ${name === 'upright'}`, 'the new layout');
    await new Promise(resolve => setTimeout(resolve, 200));
    const seen = await read(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      return {x: r.x, y: r.y, factor: window.morvelin.layout.factor, ratio: devicePixelRatio,
              touch: document.body.classList.contains('touch')}; })()`);
    lines.push(`${name} factor ${seen.factor} ratio ${seen.ratio} x ${seen.x * seen.ratio} y ${seen.y * seen.ratio} ` +
               `controls ${seen.touch ? 'shown' : 'hidden'}`);
    fs.writeFileSync(path.join(out, `${name}.png`), await page.screenshot({scale: 'device'}));
    fs.writeFileSync(path.join(out, `${name}.rgb`), await canvasRgb(page));
  }
  // On the visitor's page, the first tap starts the sound; a key hides the controls.
  await page.goto(`${base}/`);
  await plainUntil(read, 'window.morvelin && window.morvelin.frames >= 80 && window.morvelin.audio', 'the title');
  lines.push(`sound_before ${await read('window.morvelin.audio.state')}`);
  lines.push(`activated_before ${await read('navigator.userActivation.hasBeenActive')}`);
  const box = await read(`(() => { const r = document.querySelector('[data-control="4"]').getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()`);
  await page.touchscreen.tap(box.x, box.y);
  await plainUntil(read, 'window.morvelin.audio.state === "running"', 'the sound to start', 10000);
  lines.push(`sound_after ${await read('window.morvelin.audio.state')}`);
  await page.keyboard.press('KeyQ');
  await plainUntil(read, '!document.body.classList.contains("touch")', 'the controls to go', 10000);
  lines.push('controls_after_key hidden');
  fs.writeFileSync(path.join(out, 'phone.txt'), lines.join('\n') + '\n');
}

// One visit keeps the site's files; then, the browser offline and the server gone, a reload
// still starts the game and SPACE still starts a match.
async function offline(page, base) {
  await page.goto(`${base}/`);
  await framesAtLeast(page, 80);
  const kept = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = await caches.open(names.find(name => name.startsWith('morvelin-')));
    return {active: registration.active !== null, files: (await cache.keys()).length};
  });
  await page.context().setOffline(true);
  server.close();
  server.closeAllConnections();
  await page.reload();
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title.rgb'), await canvasRgb(page));
  const before = await page.evaluate(() => window.morvelin.frames);
  await tap(page, 'Space');
  await framesAtLeast(page, before + 30);
  fs.writeFileSync(path.join(out, 'played.rgb'), await canvasRgb(page));
  const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
  fs.writeFileSync(path.join(out, 'offline.txt'),
                   `worker ${kept.active ? 'active' : 'none'}
kept ${kept.files}
controlled ${controlled}
`);
}

const SETTINGS_KEY = 'morvelin.ini';

// The title in the browser's language, then switched on the page and reloaded.
async function language(base) {
  const title = async (page, name) => {
    await framesAtLeast(page, 80);
    fs.writeFileSync(path.join(out, `${name}.rgb`), await canvasRgb(page));
  };
  for (const [name, locale] of [['en', 'en-US'], ['ja', 'ja-JP']]) {
    const context = await launch({locale});
    try {
      const page = context.pages()[0] || await context.newPage();
      page.on('console', message => { if (process.env.MORVELIN_WEB_VERBOSE) console.error('page:', message.text()); });
      page.on('pageerror', error => console.error('page error:', error.message));
      await page.goto(`${base}/`);
      await title(page, name);
      if (name !== 'ja') continue;
      await page.click('#settings-open');
      // The music's volume, at once and kept with the language.
      await page.locator('#settings input[name=music_volume]').fill('40');
      fs.writeFileSync(path.join(out, 'volume.txt'), `${await page.evaluate(() =>
        UTF8ToString(Module._morvelin_web_setting(allocateUTF8('music_volume'))))}\n`);
      const reloaded = page.waitForNavigation({timeout: 60000});
      await page.selectOption('#settings select[name=language]', 'en');
      await reloaded;
      await title(page, 'switched');
      await page.reload();
      await title(page, 'reloaded');
      fs.writeFileSync(path.join(out, 'settings.ini'), await page.evaluate(key => localStorage.getItem(key) || '', SETTINGS_KEY));
    } finally {
      await context.close();
    }
  }
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
let status = 0;
if (mode === 'language') {
  try {
    await language(base);
  } catch (error) {
    console.error(error.stack || String(error));
    status = 1;
  }
  server.close();
  process.exit(status);
}
const context = await launch(mode === 'phone' || (mode === 'steps' && rest[2] === 'touch') ? PHONE : {});
try {
  const page = context.pages()[0] || await context.newPage();
  page.on('console', message => { if (process.env.MORVELIN_WEB_VERBOSE) console.error('page:', message.text()); });
  page.on('pageerror', error => console.error('page error:', error.message));
  if (mode === 'same') await same(page, base, rest[0], fs.readFileSync(rest[1], 'utf8'));
  else if (mode === 'realtime') await realtime(page, base, rest[0]);
  else if (mode === 'sound') await sound(page, base, rest[0]);
  else if (mode === 'measure') await measure(page, base);
  else if (mode === 'address') await address(page, base, rest[0], fs.readFileSync(rest[1], 'utf8'), rest[2]);
  else if (mode === 'refused') await refused(page, base, rest[0]);
  else if (mode === 'steps') await steps(page, base, rest[0], fs.readFileSync(rest[1], 'utf8'), rest[2]);
  else if (mode === 'phone') await phone(page, base);
  else if (mode === 'offline') await offline(page, base);
  else throw new Error(`unknown mode ${mode}`);
} catch (error) {
  console.error(error.stack || String(error));
  status = 1;
} finally {
  await context.close();
  server.close();
}
process.exit(status);
