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
//   node drive.mjs kept SITE OUT SCRIPT          a link's match raising a best, its files looked at
//                                                as it is raised, after a reload, and after the
//                                                tab closed at once: best-*.bin
//   node drive.mjs carried SITE OUT BEST1 BEST2  an older page's best carried over, then another
//                                                left by it: title-*.rgb, carried-*.bin, key-*.txt
//   node drive.mjs again SITE OUT                ESC in full screen, ESC, then "play again":
//                                                again.txt, title-again.rgb
//   node drive.mjs recorded SITE OUT SCRIPT      a link's match: the replay it keeps, recorded.replay
//   node drive.mjs replay SITE OUT FILE HOW      FILE watched (HOW: address, check, chosen):
//                                                replay.txt
//   node drive.mjs download SITE OUT FILE        FILE as the visitor's "MorBest.replay", through the
//                                                page's button: downloaded.replay
//   node drive.mjs broken SITE OUT WHAT          the page where the game cannot start (WHAT:
//                                                no-wasm-file, bad-wasm, no-js-file,
//                                                no-webassembly): note.txt
//   node drive.mjs cpu SITE OUT SECONDS RUNS     the benchmark: all of Chromium's processor time and
//                                                frames/s for the game (title, play) beside a bare
//                                                page drawing the same picture as often (and one
//                                                that also runs a silent AudioWorklet): cpu.txt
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

// What the server leaves out or spoils, for the page's errors: a name and what it serves instead.
const broken = {file: null, bytes: null};

function serve(root) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
                 '.png': 'image/png', '.webmanifest': 'application/manifest+json'};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    // A page of the site's origin with no game on it.
    if (name === '/blank') { response.writeHead(200, {'Content-Type': 'text/html'}); response.end(); return; }
    if (name.startsWith('/extra/')) {
      // The files a test puts beside its output, for the page to fetch.
      fs.readFile(path.join(out, path.basename(name)), (error, data) => {
        if (error) { response.writeHead(404); response.end(); return; }
        response.writeHead(200, {'Content-Type': 'application/octet-stream'});
        response.end(data);
      });
      return;
    }
    if (name === '/bare') { response.writeHead(200, {'Content-Type': 'text/html'}); response.end(BARE_PAGE); return; }
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (broken.file && name === `/${broken.file}`) {
      if (broken.bytes === null) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, {'Content-Type': 'application/wasm'});
      response.end(broken.bytes);
      return;
    }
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
  context._profile = profile;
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

// A file of the player's as the page keeps it in IndexedDB (Emscripten's IDBFS: a database named
// after the directory, one entry a path), after the page's last flush; null when there is none.
// With `flush` false the page is not asked to flush first, and the file is waited for a while
// (the page's own flush may still be on its way).
async function storedFile(page, name, dir = '/morvelin', flush = true) {
  if (flush) await page.evaluate(() => window.Module && window.Module.morvelinSync ? window.Module.morvelinSync().then(() => true, () => false) : false);
  const end = Date.now() + (flush ? 0 : 10000);
  for (;;) {
    const bytes = await readStored(page, name, dir);
    if (bytes !== null || Date.now() > end) return bytes;
    await page.waitForTimeout(50);
  }
}

async function readStored(page, name, dir) {
  const bytes = await page.evaluate(({dir, name}) => new Promise((resolve, reject) => {
    const open = indexedDB.open(dir);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(null); return; }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(`${dir}/${name}`);
      get.onerror = () => { db.close(); reject(get.error); };
      get.onsuccess = () => { db.close(); resolve(get.result ? Array.from(get.result.contents) : null); };
    };
  }), {dir, name});
  return bytes === null ? null : Buffer.from(bytes);
}

// The visitor's best total, or with KEY the one that runs from the address keep: the file in
// IndexedDB, or where the page has not yet carried it over, an older page's base64 under KEY.
async function bestBytes(page, key = 'MorBest.dat') {
  const file = await storedFile(page, 'MorBest.dat', key === ADDRESS_RUNS_BEST ? '/address-runs' : '/morvelin');
  if (file) return file;
  const text = await page.evaluate(key => localStorage.getItem(key), key);
  return text === null ? Buffer.alloc(0) : Buffer.from(text, 'base64');
}

// The visitor's best set as the page's own file (base64 of its bytes), stored in IndexedDB.
async function putBest(page, bestBase64) {
  await page.evaluate(text => {
    const bytes = Uint8Array.from(atob(text), c => c.charCodeAt(0));
    window.Module.FS.writeFile('/morvelin/MorBest.dat', bytes);
    return window.Module.morvelinSync().then(() => true);
  }, bestBase64);
}

async function same(page, base, frames, script) {
  const query = new URLSearchParams({frames, input: script, digest: '1', keep: process.env.MORVELIN_WEB_KEEP || '50'});
  await page.goto(`${base}/?${query}`);
  await page.waitForFunction(() => window.morvelin && window.morvelin.closed, null, {timeout: 150000, polling: 100});
  await writeFrames(page);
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
  await putBest(page, bestBase64);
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

// The page where the game cannot start, as a visitor sees it.
async function brokenPage(page, base) {
  await page.goto(`${base}/`);
  await page.waitForFunction(() => window.morvelin && window.morvelin.error !== null, null, {timeout: 60000, polling: 50});
  const seen = await page.evaluate(() => ({note: document.getElementById('note').textContent,
                                           shown: getComputedStyle(document.getElementById('note')).display !== 'none'}));
  fs.writeFileSync(path.join(out, 'note.txt'), `${seen.shown ? seen.note : ''}\n`);
}

// The benchmark's yardstick: a page that does nothing but draw a 320 x 240 picture (scaled as
// the game's page scales it) every 13 ms of its clock, from requestAnimationFrame (as many
// pictures as have come due at each) or from one timer a picture.
const BARE_PAGE = `<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
#box { position: fixed; inset: 0; display: flex; align-items: center; justify-content: center; }
canvas { image-rendering: pixelated; display: block; }</style></head><body><div id="box"><canvas id="screen" width="320" height="240"></canvas></div>
<script>
const canvas = document.getElementById('screen');
const scale = Math.max(1, Math.floor(Math.min(innerWidth / 320, innerHeight / 240)));
canvas.style.width = 320 * scale + 'px'; canvas.style.height = 240 * scale + 'px';
const context = canvas.getContext('2d', {alpha: false});
const image = context.createImageData(320, 240);
const pixels = new Uint8Array(320 * 240);
const rgba = new Uint8Array(320 * 240 * 4);
window.morvelin = {frames: 0};
const start = performance.now();
function draw() {
  const n = window.morvelin.frames++;
  for (let i = 0; i < pixels.length; ++i) pixels[i] = (i + n) & 255; // a picture that moves
  for (let i = 0; i < pixels.length; ++i) { const v = pixels[i]; rgba[4 * i] = v; rgba[4 * i + 1] = v >> 1; rgba[4 * i + 2] = 255 - v; rgba[4 * i + 3] = 255; }
  image.data.set(rgba);
  context.putImageData(image, 0, 0);
}
const due = () => Math.floor((performance.now() - start) / 13);
// With #sound (or #timer-sound), also an AudioWorklet at the game's rate playing silence: what the
// sound costs the browser, whatever it plays.
if (location.hash.endsWith('sound')) {
  const audio = new AudioContext({sampleRate: 22050, latencyHint: 'interactive'});
  const code = "registerProcessor('silence', class extends AudioWorkletProcessor { process() { return true; } });";
  audio.audioWorklet.addModule(URL.createObjectURL(new Blob([code], {type: 'text/javascript'}))).then(() => {
    new AudioWorkletNode(audio, 'silence', {numberOfInputs: 0, outputChannelCount: [2]}).connect(audio.destination);
  });
  const wake = () => { if (audio.state !== 'running') audio.resume(); };
  addEventListener('keydown', wake, true);
  addEventListener('pointerdown', wake, true);
  setInterval(wake, 500);
}
if (location.hash.startsWith('#timer')) {
  const tick = () => { draw(); setTimeout(tick, Math.max(0, Math.ceil(start + 13 * (window.morvelin.frames) - performance.now()))); };
  tick();
} else {
  const frame = () => { while (window.morvelin.frames <= due()) draw(); requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
}
</script></body></html>`;

// Processor time (ticks of 1/100 s) and context switches of a process and all its descendants.
function treeUsage(root) {
  const parent = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), {ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12])});
    } catch (e) { /* gone meanwhile */ }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of parent) if (!tree.has(pid) && tree.has(p.ppid)) { tree.add(pid); grew = true; }
  }
  const ticks = new Map(); // by process: one that ends meanwhile is left out, not counted back
  const switches = new Map();
  const threads = new Map(); // by process type and thread name, for MORVELIN_BENCH_THREADS
  for (const pid of tree) {
    ticks.set(pid, parent.get(pid)?.ticks || 0);
    try {
      const type = (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [0, 'browser'])[1];
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
        for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm))
          switches.set(pid, (switches.get(pid) || 0) + Number(m[1]));
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${type}:${stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))}`;
        threads.set(key, (threads.get(key) || 0) + Number(f[11]) + Number(f[12]));
      }
    } catch (e) { /* gone meanwhile */ }
  }
  return {ticks, switches, threads};
}

// The browser's own process: the one started with the profile, that is no child of another type.
function browserPid(profile) {
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let line = '';
    try { line = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8'); } catch (e) { continue; }
    const words = line.split('\0');
    if (words.includes(`--user-data-dir=${profile}`) && !words.some(w => w.startsWith('--type='))) return Number(name);
  }
  throw new Error('the browser process is not to be found');
}

async function cpuRun(context, pid, base, what, seconds) {
  const page = await context.newPage();
  await page.setViewportSize({width: 1280, height: 800});
  const hashes = {'bare': '', 'bare-timer': '#timer', 'bare-sound': '#sound'};
  // Read without a gesture (see plainReader): the title stays silent until a key, as a visitor's
  // does; play and the bare page with sound have their key.
  const read = await plainReader(page);
  if (what in hashes) await page.goto(`${base}/bare${hashes[what]}`);
  else await page.goto(`${base}/`);
  await plainUntil(read, 'window.morvelin && window.morvelin.frames >= 100', 'the first frames');
  if (what === 'play' || what === 'bare-sound') {
    await tap(page, 'Space');
    await page.waitForTimeout(500);
  }
  const f0 = await read('window.morvelin.frames');
  const u0 = treeUsage(pid);
  const t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const u1 = treeUsage(pid);
  const f1 = await read('window.morvelin.frames');
  const elapsed = (Date.now() - t0) / 1000;
  await page.close();
  if (process.env.MORVELIN_BENCH_THREADS) {
    const rows = [...u1.threads].map(([k, v]) => [k, (v - (u0.threads.get(k) || 0)) / elapsed]).filter(r => r[1] >= 0.5);
    for (const [k, v] of rows.sort((a, b) => b[1] - a[1])) console.log(`  ${what} ${v.toFixed(1)} % ${k}`);
  }
  const since = (now, then) => [...now].reduce((sum, [pid, v]) => sum + v - (then.get(pid) || 0), 0);
  return {cpu: since(u1.ticks, u0.ticks) / elapsed, fps: (f1 - f0) / elapsed,
          wakeups: since(u1.switches, u0.switches) / elapsed};
}

async function cpu(seconds, runs) {
  const context = await launch();
  const pid = browserPid(context._profile);
  // MORVELIN_BENCH_KINDS=bare,title (say) for some of them only.
  const kinds = (process.env.MORVELIN_BENCH_KINDS || 'bare,bare-timer,bare-sound,title,play').split(',');
  const seen = Object.fromEntries(kinds.map(k => [k, []]));
  const lines = [];
  try {
    for (let run = 0; run < runs; ++run) {
      for (const kind of kinds) {
        const r = await cpuRun(context, pid, base, kind, seconds);
        seen[kind].push(r);
        const line = `run ${run + 1} ${kind}: chromium ${r.cpu.toFixed(1)} % of a core, ${r.fps.toFixed(2)} frames/s, ${r.wakeups.toFixed(0)} context switches/s`;
        console.log(line);
        lines.push(line);
      }
    }
  } finally {
    await context.close();
  }
  const range = (list, f, digits) => `${Math.min(...list.map(f)).toFixed(digits)}-${Math.max(...list.map(f)).toFixed(digits)}`;
  for (const kind of kinds)
    lines.push(`${kind}: chromium ${range(seen[kind], r => r.cpu, 1)} %, ${range(seen[kind], r => r.fps, 2)} frames/s, ${range(seen[kind], r => r.wakeups, 0)} switches/s`);
  for (const kind of ['title', 'play'].filter(k => kinds.includes(k)))
    for (const yardstick of ['bare', 'bare-sound'].filter(k => kinds.includes(k)))
      lines.push(`${kind} / ${yardstick} (same run): ${range(seen[kind].map((r, i) => ({v: r.cpu / seen[yardstick][i].cpu})), r => r.v, 2)}`);
  fs.writeFileSync(path.join(out, 'cpu.txt'), lines.join('\n') + '\n');
  console.log(lines.slice(-9).join('\n'));
}

// A link's whole match, from a script whose run goes on long after it (no close): the best is in
// IndexedDB as it is raised, after a reload, and after the tab is closed at once.
async function kept(page, base, script) {
  const query = new URLSearchParams({frames: '100000', input: script});
  await page.goto(`${base}/?${query}`);
  const raised = () => window.morvelin && window.morvelin.stored.some(s => s.name === 'MorBest.dat');
  await page.waitForFunction(raised, null, {timeout: 150000, polling: 20});
  fs.writeFileSync(path.join(out, 'best-raised.bin'), (await storedFile(page, 'MorBest.dat', '/address-runs', false)) || Buffer.alloc(0));
  await page.reload();
  fs.writeFileSync(path.join(out, 'best-reloaded.bin'), (await storedFile(page, 'MorBest.dat', '/address-runs')) || Buffer.alloc(0));
  // A fresh profile's tab closed at the frame the best is stored: nothing waits for the flush.
  const context = page.context();
  await page.goto(`${base}/blank`);
  await page.evaluate(() => new Promise(resolve => {
    const gone = indexedDB.deleteDatabase('/address-runs');
    gone.onsuccess = gone.onerror = gone.onblocked = () => resolve(true);
  }));
  const tab = await context.newPage();
  await tab.goto(`${base}/?${query}`);
  await tab.waitForFunction(raised, null, {timeout: 150000, polling: 'raf'});
  await tab.close();
  fs.writeFileSync(path.join(out, 'best-closed.bin'), (await storedFile(page, 'MorBest.dat', '/address-runs', false)) || Buffer.alloc(0));
}

// The best of an older page (base64 under "MorBest.dat" in localStorage) meets the page once.
async function carried(page, base, best1, best2) {
  await page.goto(`${base}/blank`);
  await page.evaluate(text => localStorage.setItem('MorBest.dat', text), best1);
  await page.goto(`${base}/`);
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title-carried.rgb'), await canvasRgb(page));
  fs.writeFileSync(path.join(out, 'carried-1.bin'), (await storedFile(page, 'MorBest.dat')) || Buffer.alloc(0));
  const key = async () => `${await page.evaluate(() => localStorage.getItem('MorBest.dat'))}\n`;
  fs.writeFileSync(path.join(out, 'key-1.txt'), await key());
  // Another older best appearing later is not taken: the page's own file is the best now.
  await page.evaluate(text => localStorage.setItem('MorBest.dat', text), best2);
  await page.reload();
  await framesAtLeast(page, 80);
  fs.writeFileSync(path.join(out, 'title-again.rgb'), await canvasRgb(page));
  fs.writeFileSync(path.join(out, 'carried-2.bin'), (await storedFile(page, 'MorBest.dat')) || Buffer.alloc(0));
  fs.writeFileSync(path.join(out, 'key-2.txt'), await key());
}

// ESC while the page is in full screen is the browser's; out of it, the game's: then the page
// offers to play again, and the game starts afresh without a reload.
async function again(page, base) {
  await page.goto(`${base}/`);
  await framesAtLeast(page, 80);
  const lines = [];
  await page.click('#full');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 10000});
  await tap(page, 'Escape');
  const at = await page.evaluate(() => window.morvelin.frames);
  await framesAtLeast(page, at + 20);
  lines.push(`closed_in_full_screen ${await page.evaluate(() => window.morvelin.closed)}`);
  // What the browser made of that ESC, for the record: headless Chromium, given it through the
  // protocol, stays in full screen (and the page sees the key).
  lines.push(`full_screen_after_escape ${await page.evaluate(() => document.fullscreenElement !== null)}`);
  // A browser may hand the page its ESC just after leaving full screen for it: still the browser's.
  await page.evaluate(() => {
    document.addEventListener('fullscreenchange', () => { window.morvelin.leftMs = performance.now(); }, {once: true});
    addEventListener('keydown', () => { window.morvelin.escapeMs = performance.now(); }, {once: true, capture: true});
    return document.fullscreenElement ? document.exitFullscreen() : null;
  });
  await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 10000, polling: 10});
  await page.keyboard.down('Escape');
  const left = await page.evaluate(() => window.morvelin.frames);
  await page.keyboard.up('Escape');
  // On a busy machine the key may come late enough for the game to take it and close.
  await page.waitForFunction(n => window.morvelin.closed || window.morvelin.frames >= n, left + 20,
                             {timeout: 60000, polling: 20});
  lines.push(`closed_just_after_full_screen ${await page.evaluate(() => window.morvelin.closed)}`);
  lines.push(`escape_after_leaving_ms ${await page.evaluate(() => Math.round(window.morvelin.escapeMs - window.morvelin.leftMs))}`);
  await page.waitForTimeout(700);
  await tap(page, 'Escape');
  await page.waitForFunction(() => window.morvelin.closed, null, {timeout: 10000});
  lines.push(`note ${await page.evaluate(() => document.getElementById('note').textContent)}`);
  lines.push(`again_shown ${await page.evaluate(() => !document.getElementById('again').hidden)}`);
  await page.click('#again');
  await page.waitForFunction(() => window.morvelin.runs === 2 && window.morvelin.frames >= 80, null, {timeout: 60000, polling: 20});
  fs.writeFileSync(path.join(out, 'title-again.rgb'), await canvasRgb(page));
  lines.push(`runs ${await page.evaluate(() => window.morvelin.runs)}`);
  lines.push(`again_shown_after ${await page.evaluate(() => !document.getElementById('again').hidden)}`);
  fs.writeFileSync(path.join(out, 'again.txt'), lines.join('\n') + '\n');
}

// The replay a link's match keeps beside its best, as the page stored it.
async function recorded(page, base, script) {
  await page.goto(`${base}/?${new URLSearchParams({frames: '1500', input: script})}`);
  await page.waitForFunction(() => window.morvelin && window.morvelin.ended !== null, null, {timeout: 150000, polling: 100});
  fs.writeFileSync(path.join(out, 'recorded.replay'), (await storedFile(page, 'MorBest.replay', '/address-runs')) || Buffer.alloc(0));
}

// FILE watched in the page: from the address (HOW address, or check for full speed), or chosen.
async function replay(page, base, file, how) {
  if (how === 'chosen') {
    await page.goto(`${base}/`);
    await framesAtLeast(page, 20);
    await page.setInputFiles('#replay-file', file);
  } else {
    await page.goto(`${base}/?replay=${encodeURIComponent('/extra/' + path.basename(file))}${how === 'check' ? '&check=1' : ''}`);
  }
  await page.waitForFunction(() => window.morvelin && window.morvelin.replay !== null, null, {timeout: 150000, polling: 100});
  const seen = await page.evaluate(() => ({...window.morvelin.replay, note: document.getElementById('note').textContent}));
  fs.writeFileSync(path.join(out, 'replay.txt'),
                   `status ${seen.status}\nrecord ${seen.record}\nframe ${seen.frame}\nmessage ${seen.message}\nnote ${seen.note}\n`);
}

// FILE put in the visitor's files as "MorBest.replay": the page offers it, and hands it over.
async function download(page, base, file) {
  await page.goto(`${base}/`);
  await framesAtLeast(page, 20);
  await page.evaluate(bytes => {
    window.Module.FS.writeFile('/morvelin/MorBest.replay', Uint8Array.from(bytes));
    return window.Module.morvelinSync().then(() => true);
  }, Array.from(fs.readFileSync(file)));
  await page.reload();
  await framesAtLeast(page, 20);
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  await saved.saveAs(path.join(out, 'downloaded.replay'));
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
      fs.writeFileSync(path.join(out, 'volume.txt'), `${await page.evaluate(() => {
        const m = window.Module;
        const at = m._malloc(16);
        m.stringToUTF8('music_volume', at, 16);
        const value = m.UTF8ToString(m._morvelin_web_setting(at));
        m._free(at);
        return value;
      })}\n`);
      const reloaded = page.waitForNavigation({timeout: 60000});
      await page.selectOption('#settings select[name=language]', 'en');
      await reloaded;
      await title(page, 'switched');
      await page.reload();
      await title(page, 'reloaded');
      fs.writeFileSync(path.join(out, 'settings.ini'), (await storedFile(page, 'morvelin.ini')) || '');
    } finally {
      await context.close();
    }
  }
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
let status = 0;
if (mode === 'cpu') {
  await cpu(Number(rest[0]) || 10, Number(rest[1]) || 3);
  server.close();
  process.exit(0);
}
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
if (mode === 'broken') {
  const what = rest[0];
  if (what === 'no-wasm-file') broken.file = 'morvelin.wasm';
  if (what === 'bad-wasm') Object.assign(broken, {file: 'morvelin.wasm', bytes: Buffer.from('not a module')});
  if (what === 'no-js-file') broken.file = 'morvelin.js';
}
const context = await launch(mode === 'phone' || (mode === 'steps' && rest[2] === 'touch') ? PHONE : {});
// A browser without WebAssembly, as its pages see it.
if (mode === 'broken' && rest[0] === 'no-webassembly') await context.addInitScript(() => { delete window.WebAssembly; });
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
  else if (mode === 'kept') await kept(page, base, fs.readFileSync(rest[0], 'utf8'));
  else if (mode === 'carried') await carried(page, base, rest[0], rest[1]);
  else if (mode === 'again') await again(page, base);
  else if (mode === 'recorded') await recorded(page, base, fs.readFileSync(rest[0], 'utf8'));
  else if (mode === 'replay') await replay(page, base, rest[0], rest[1]);
  else if (mode === 'download') await download(page, base, rest[0]);
  else if (mode === 'broken') await brokenPage(page, base);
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
