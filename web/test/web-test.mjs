// Plays the browser build in headless Chromium, in real time, over the DevTools protocol (a
// pipe; no packages needed): level 1 to a win with its recorded script through the page's
// driver call, a screenshot at a phone's size, then a reload that must keep the progress.
// Prints one JSON line of figures at the end; exit code 1 on a failed check.
//   node web/test/web-test.mjs URL OUT_DIR [--chromium PATH] [--script FILE]
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const argv = process.argv.slice(2);
const opt = (name, def) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv.splice(i, 2)[1] : def;
};
const chromiumPath = opt('--chromium', '/usr/bin/chromium');
const scriptFile = opt('--script', null);
const [url, outDir] = argv;
if (!url || !outDir || !scriptFile) {
  console.error('usage: web-test.mjs URL OUT_DIR --script FILE [--chromium PATH]');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const phone = { width: 390, height: 844, deviceScaleFactor: 2 };  // a common phone, portrait

const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU seconds used so far by the browser and every process under it (renderer, GPU process
// with the software rasterizer's threads), from /proc.
function browserCpuSeconds(rootPid) {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      procs.set(Number(name), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch { /* gone meanwhile */ }
  }
  let ticks = 0;
  const inTree = (pid) => { for (let p = pid; p > 1; p = procs.get(p)?.ppid ?? 0) if (p === rootPid) return true; return false; };
  for (const [pid, p] of procs) if (inTree(pid)) ticks += p.ticks;
  return ticks / 100;  // USER_HZ
}

// ---- Chromium over --remote-debugging-pipe: fd 3 takes commands, fd 4 gives answers and
// events, each a JSON text ended by a NUL byte.
const profile = mkdtempSync(join(tmpdir(), 'wm-web-test-'));
const browser = spawn(chromiumPath, [
  '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--remote-debugging-pipe', `--user-data-dir=${profile}`, '--no-first-run',
  '--autoplay-policy=user-gesture-required', `--window-size=${phone.width},${phone.height}`,
  'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let browserErr = '';
browser.stderr.on('data', (d) => { browserErr += d; });
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
let nextId = 1;
const waiting = new Map();
const listeners = [];
let pending = Buffer.alloc(0);
fromBrowser.on('data', (chunk) => {
  pending = Buffer.concat([pending, chunk]);
  for (let end; (end = pending.indexOf(0)) >= 0;) {
    const msg = JSON.parse(pending.subarray(0, end).toString('utf8'));
    pending = pending.subarray(end + 1);
    if (msg.id && waiting.has(msg.id)) {
      const { resolve, reject, method } = waiting.get(msg.id);
      waiting.delete(msg.id);
      if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
      else resolve(msg.result);
    } else if (msg.method) {
      for (const l of listeners) l(msg);
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  const msg = { id, method, params };
  if (sessionId) msg.sessionId = sessionId;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, method });
    toBrowser.write(JSON.stringify(msg) + '\0');
  });
}

let session;
const page = (method, params) => send(method, params, session);
async function evaluate(expression, timeoutMs = 120000) {
  const r = await Promise.race([
    page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }),
    sleep(timeoutMs).then(() => { throw new Error(`no answer in ${timeoutMs} ms: ${expression.slice(0, 80)}`); }),
  ]);
  if (r.exceptionDetails) throw new Error(`page: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
  return r.result.value;
}
async function waitFor(expression, timeoutMs, what) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    try {
      if (await evaluate(expression)) return true;
    } catch (e) {
      // The page between two documents (a reload) answers nothing sensible: ask again.
      if (!/navigated|context|not defined/i.test(e.message)) throw e;
    }
    await sleep(50);
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
}
// Runs driver commands in the page; returns the parsed state lines.
async function drive(commands) {
  const text = await evaluate(`wobblemoor.drive(${JSON.stringify(commands)})`, 900000);
  const lines = text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
  const err = lines.find((l) => l.error);
  if (err) throw new Error(`driver: ${err.error.trim()} (after: ${commands.split('\n')[0]})`);
  return lines;
}
const stateOf = async () => (await drive('state'))[0];
const errorsIn = (state) => (state.log || []).filter((l) => l.level === 'error').map((l) => l.text);

async function load(what) {
  const t0 = Date.now();
  // window.wmOld marks the page before a reload: the new one starts without it.
  await waitFor('!window.wmOld && !!(window.wobblemoor && wobblemoor.ready)', 30000, `${what}: the first frame`);
  const firstFrameMs = await evaluate('wobblemoor.firstFrameMs');
  const b = await evaluate('wobblemoor.boot');
  const ms = (v) => (v == null ? '?' : v.toFixed(0));
  console.log(`     ${what}: first frame ${ms(firstFrameMs)} ms after navigation (program loaded ${ms(b.runtimeMs)}, ` +
              `main ${ms(b.mainMs)}, sounds made ${ms(b.soundsMs)})`);
  figures[what === 'reload' ? 'reloadBoot' : 'boot'] = b;
  return firstFrameMs;
}

const figures = {};
let exitCode = 0;
const consoleLines = [];
try {
  const { targetInfos } = await send('Target.getTargets');
  const target = targetInfos.find((t) => t.type === 'page');
  ({ sessionId: session } = await send('Target.attachToTarget', { targetId: target.targetId, flatten: true }));
  listeners.push((m) => {
    if (m.sessionId !== session) return;
    if (m.method === 'Runtime.consoleAPICalled')
      consoleLines.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
    if (m.method === 'Runtime.exceptionThrown')
      consoleLines.push('exception: ' + (m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
  });
  await page('Runtime.enable');
  await page('Page.enable');
  await page('Emulation.setDeviceMetricsOverride', { ...phone, mobile: true });
  await page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });

  // ---- first visit
  await page('Page.navigate', { url });
  figures.firstFrameMs = Math.round(await load('first visit'));
  check(figures.firstFrameMs <= 3000, `first frame within 3 s (${figures.firstFrameMs} ms)`);
  let state = await stateOf();
  check(state.screens.includes('HomePanel'), 'the home screen is up');
  check(state.helper.CurrentLevel === 1, `a fresh player is at level 1 (${state.helper.CurrentLevel})`);
  const home = await page('Page.captureScreenshot', { format: 'png' });
  writeFileSync(join(outDir, 'web-phone-home.png'), Buffer.from(home.data, 'base64'));
  const isolated = await evaluate('self.crossOriginIsolated === true');
  check(isolated, 'the page is cross-origin isolated (threads)');

  // A real touch on the page's start button reaches the game as the finger.
  const box = await evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
                                       return { x: r.left, y: r.top, w: r.width, h: r.height }; })()`);
  // The canvas is letterboxed into the page: 720 x 1280 units, centred, kept in proportion.
  const scale = Math.min(box.w / 720, box.h / 1280);
  const toPage = (x, y) => ({ x: box.x + (box.w - 720 * scale) / 2 + x * scale, y: box.y + (box.h - 1280 * scale) / 2 + y * scale });

  // CPU per frame: the driver's frames simulated and drawn back to back on the main thread;
  // "main" is the main thread's share (the game and handing the frame to WebGL), "drawn" waits
  // at the end for the last frame's pixels too (the software rasterizer's time included).
  const cpu0 = browserCpuSeconds(browser.pid);
  const timing = await evaluate(`(() => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    const px = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    const t0 = performance.now();
    wobblemoor.drive('frames 60');
    const t1 = performance.now();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    const t2 = performance.now();
    return { main: (t1 - t0) / 60, drawn: (t2 - t0) / 60 };
  })()`);
  figures.browserCpuMsPerFrame = +((browserCpuSeconds(browser.pid) - cpu0) * 1000 / 60).toFixed(1);
  figures.mainMsPerFrame = +timing.main.toFixed(2);
  figures.drawnMsPerFrame = +timing.drawn.toFixed(2);
  // Frames the browser's frame callback delivers on its own in 3 s.
  const f0 = (await stateOf()).frame;
  await sleep(3000);
  const f1 = (await stateOf()).frame;
  figures.idleFps = +((f1 - f0) / 3).toFixed(1);
  console.log(`     per frame: ${figures.mainMsPerFrame} ms on the page's main thread, ${figures.drawnMsPerFrame} ms until drawn, ` +
              `${figures.browserCpuMsPerFrame} ms of CPU in all the browser's processes; ${figures.idleFps} frames/s on the frame callback`);

  // ---- level 1 with its recorded script
  const lines = readFileSync(scriptFile, 'utf8').split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
  const playStart = Date.now();
  const playFrame0 = (await stateOf()).frame;
  for (const line of lines) {
    const s = (await drive(line + '\nstate')).at(-1);
    if (!check(s.IsGameOver === false, `not lost after: ${line}`)) break;
    state = s;
  }
  // In real time the advert networks have filled by now, and a full-screen advert may come
  // up over the win: a player closes it.
  const advertUp = () => !!(state.ads && state.ads.onScreen);
  for (let i = 0; i < 40 && (!state.screens.includes('GameWinPanel') || advertUp()); ++i) {
    if (state.ads && state.ads.onScreen) console.log(`     closing the advert over the win (${state.ads.onScreen.network} ${state.ads.onScreen.kind})`);
    state = (await drive((state.ads && state.ads.onScreen ? 'ad close\n' : '') + 'wait 0.25\nstate')).at(-1);
  }
  figures.levelSeconds = +((Date.now() - playStart) / 1000).toFixed(1);
  // The driver's frames run and draw back to back: the rate a whole level plays at.
  figures.levelFrames = state.frame - playFrame0;
  figures.levelFps = +(figures.levelFrames / ((Date.now() - playStart) / 1000)).toFixed(1);
  check(state.IsGameWin === true, 'level 1 is won');
  check(state.screens.includes('GameWinPanel'), 'the level-complete screen is up');
  const afterWin = state.helper;
  console.log(`     level played in ${figures.levelSeconds} s (${figures.levelFrames} frames drawn, ${figures.levelFps} frames/s); ` +
              `progress: CurrentLevel ${afterWin.CurrentLevel}`);

  // ---- the screenshot at phone size, the level-complete screen up (an advert that came
  // up over it closed first)
  state = (await drive('frames 2\nstate')).at(-1);
  check(!advertUp() && state.screens.includes('GameWinPanel'), 'the level-complete screen is in front for the screenshot');
  const shot = await page('Page.captureScreenshot', { format: 'png' });
  const shotPath = join(outDir, 'web-phone-level-complete.png');
  writeFileSync(shotPath, Buffer.from(shot.data, 'base64'));
  figures.screenshot = shotPath;
  checkShot(shotPath, toPage);

  // ---- the outside services through the browser's fetch
  await drive('wait 1');
  state = await stateOf();
  check(state.remoteConfig && state.remoteConfig.Show_Intertisil_Ads === '3',
    `remote values fetched from the server (${JSON.stringify(state.remoteConfig)})`);
  const a = state.analytics || {};
  check(a.delivered > 0, `analytics events uploaded (${a.delivered} of ${a.logged} delivered, ${a.queued} queued)`);
  const uploaded = await evaluate(`fetch('/analytics').then((r) => r.text())`);
  check(/level|start|win/i.test(uploaded), `the server holds the uploaded events (${uploaded.length} bytes)`);

  // ---- the page hidden and shown again: focus off (the daily reminder is scheduled), focus on
  const setHidden = (hidden) => evaluate(`(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  await setHidden(true);
  const hiddenState = (await drive('state'))[0];
  const reminders = (hiddenState.notifications && hiddenState.notifications.scheduled) || [];
  check(reminders.length === 1, `hiding the page schedules the reminder (${reminders.map((n) => n.text).join('; ')})`);
  await setHidden(false);
  state = await stateOf();
  check(state.notifications && state.notifications.scheduled.length === 0, 'showing it again cancels the reminder');

  // ---- the stored progress outlives a reload
  // Leaving as a player does (the page hidden, the reminder scheduled), and coming back two
  // days later: the reminder that came due meanwhile is the card over the game.
  await setHidden(true);
  await waitFor('wobblemoor.dataSaved()', 10000, 'the progress to reach IndexedDB');
  await page('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
    const shift = 2 * 86400 * 1000, RealDate = Date;
    Date = class extends RealDate { constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + shift); } };
    Date.now = () => RealDate.now() + shift;
  })();` });
  await evaluate('window.wmOld = true');
  await page('Page.reload', {});
  figures.reloadFirstFrameMs = Math.round(await load('reload'));
  state = await stateOf();
  for (const key of ['CurrentLevel', 'CurrentLevelNumber'])
    check(state.helper[key] === afterWin[key], `${key} kept across the reload (${state.helper[key]} = ${afterWin[key]})`);
  check(state.screens.includes('HomePanel'), 'the home screen is up after the reload');
  const card = await evaluate('wobblemoor.reminderCard || null');
  check(card && card.text === reminders[0]?.text, `the reminder that came due while away is a card (${JSON.stringify(card)})`);
  const cardShot = await page('Page.captureScreenshot', { format: 'png' });
  writeFileSync(join(outDir, 'web-phone-reminder-card.png'), Buffer.from(cardShot.data, 'base64'));
  await evaluate(`document.querySelector('#reminder button').click()`);

  // The finger: a touch on the start button starts the level, and the sound with it.
  const audioState = () => evaluate(`(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'`);
  const soundBefore = await audioState();
  const start = toPage(360, 1000);
  for (const type of ['touchStart', 'touchEnd'])
    await page('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: start.x, y: start.y }] });
  await sleep(500);
  state = await stateOf();
  check(!state.screens.includes('HomePanel'), `a touch on the start button starts play (screens: ${state.screens.join(', ')})`);
  const soundAfter = await audioState();
  // Headless Chromium lets sound start without a gesture, so only "on after the touch" is seen.
  check(soundAfter === 'running', `the sound plays after the first touch (audio ${soundBefore} -> ${soundAfter})`);
  // Frames the browser's frame callback delivers on its own with a level on screen.
  const g0 = (await stateOf()).frame;
  await sleep(3000);
  figures.playScreenFps = +(((await stateOf()).frame - g0) / 3).toFixed(1);
  console.log(`     level on screen: ${figures.playScreenFps} frames/s on the frame callback`);
  const shot2 = await page('Page.captureScreenshot', { format: 'png' });
  writeFileSync(join(outDir, 'web-phone-level2.png'), Buffer.from(shot2.data, 'base64'));

  // The caps hold through fetch too: "remote values" larger than a configuration may be (the
  // 1.8 MB packed assets) are refused with an error in the log, and the game goes on.
  await evaluate('window.wmOld = true');
  await page('Page.navigate', { url: url.replace('remote_config.json', 'wobblemoor.data') });
  await waitFor('!window.wmOld && !!(window.wobblemoor && wobblemoor.ready)', 30000, 'oversized remote values: the first frame');
  let refused = [];
  for (let i = 0; i < 40 && !refused.length; ++i) {
    await sleep(250);
    refused = errorsIn(await stateOf()).filter((l) => /Remote config:.*larger than/.test(l));
  }
  check(refused.length > 0, `remote values over the size cap are refused (${refused[0] ?? 'no error logged'})`);

  // And the deadline: a server that stalls after its first byte is given up on in time.
  await evaluate('window.wmOld = true');
  const stallStart = Date.now();
  await page('Page.navigate', { url: url.replace('remote_config.json', 'remote_config_slow.json') });
  await waitFor('!window.wmOld && !!(window.wobblemoor && wobblemoor.ready)', 30000, 'stalled remote values: the first frame');
  let late = [];
  for (let i = 0; i < 80 && !late.length; ++i) {
    await sleep(250);
    late = errorsIn(await stateOf()).filter((l) => /Remote config:.*within \d+ ms/.test(l));
  }
  const stallSeconds = ((Date.now() - stallStart) / 1000).toFixed(1);
  check(late.length > 0, `a stalled answer ends at the deadline (${late[0] ?? 'no error logged'}; after ${stallSeconds} s)`);
  const frameNow = (await stateOf()).frame;
  await sleep(500);
  check((await stateOf()).frame > frameNow, 'the game kept running while the request waited');

  // The browser runs on SwiftShader here: the renderer must see it through WebGL's name.
  check(consoleLines.some((l) => l.includes('software rasterizer draws WebGL')),
    'the renderer sees the software rasterizer (scene scaled, not multisampled)');
  const errors = errorsIn(state);
  if (errors.length) console.log('     errors in the game log:\n       ' + errors.join('\n       '));
  const bad = consoleLines.filter((l) => /exception|abort|RuntimeError/i.test(l));
  check(bad.length === 0, 'no exceptions in the page' + (bad.length ? ': ' + bad.slice(0, 3).join(' | ') : ''));
} catch (e) {
  check(false, e.message);
  if (/timed out|no answer/.test(e.message)) { /* a page stuck in a wait answers nothing */ }
  console.log('     the page said (last lines):\n       ' + consoleLines.slice(-40).join('\n       '));
} finally {
  exitCode = failures.length ? 1 : 0;
  console.log(JSON.stringify({ result: exitCode ? 'fail' : 'pass', failures, ...figures }));
  try { await send('Browser.close'); } catch { /* gone already */ }
  await Promise.race([new Promise((r) => browser.once('exit', r)), sleep(3000)]);
  if (browser.exitCode === null) browser.kill('SIGKILL');
  rmSync(profile, { recursive: true, force: true });
  process.exit(exitCode);
}

// Where the page's main thread is, when it stopped answering.
async function printStuckStack() {
  try {
    const paused = new Promise((resolve) => listeners.push((m) => {
      if (m.sessionId === session && m.method === 'Debugger.paused') resolve(m.params);
    }));
    await page('Debugger.enable');
    await page('Debugger.pause');
    const p = await Promise.race([paused, sleep(5000).then(() => null)]);
    if (p) console.log('     the main thread is in:\n       ' + p.callFrames.slice(0, 25).map((f) => f.functionName || '?').join('\n       '));
  } catch (e) { console.log('     (no stack: ' + e.message + ')'); }
}

// Portrait, not blank, and the interface where it should be: the level-complete screen's
// Next button sits low in the middle of the canvas, bars above and below it are black.
function checkShot(path, toPage) {
  const size = execFileSync('identify', ['-format', '%w %h', path]).toString().split(' ').map(Number);
  check(size[1] > size[0], `the screenshot is portrait (${size[0]} x ${size[1]})`);
  const k = size[0] / phone.width;
  const stat = (x, y, w, h) => execFileSync('convert', [path, '-crop', `${Math.round(w * k)}x${Math.round(h * k)}+${Math.round(x * k)}+${Math.round(y * k)}`,
    '+repage', '-colorspace', 'gray', '-format', '%[fx:mean] %[fx:standard_deviation]', 'info:']).toString().split(' ').map(Number);
  const [, whole] = stat(0, 0, phone.width, phone.height);
  check(whole > 0.05, `the screenshot is not blank (spread ${whole.toFixed(3)})`);
  const top = toPage(0, 0), bottom = toPage(720, 1280);
  if (top.y > 4) {
    const [, bar] = stat(0, 0, phone.width, top.y - 2);
    check(bar < 0.02, `the letterbox bar above the canvas is plain (spread ${bar.toFixed(3)})`);
    const [, below] = stat(0, bottom.y + 2, phone.width, phone.height - bottom.y - 2);
    check(below < 0.02, `the letterbox bar below the canvas is plain (spread ${below.toFixed(3)})`);
  }
  // The middle third of the canvas holds the level-complete panel: varied, not one colour.
  const a = toPage(120, 300), b = toPage(600, 1100);
  const [, panel] = stat(a.x, a.y, b.x - a.x, b.y - a.y);
  check(panel > 0.04, `the level-complete panel is drawn in the canvas (spread ${panel.toFixed(3)})`);
}
