// Plays the browser build in headless Chromium as a phone (390 x 844 CSS pixels at DPR 3,
// touch, a phone's browser), in real time over the DevTools protocol. Parts, each on a fresh
// browser profile:
//   play        level 1 won, START and the ring touched where the game put them, the services
//               through the browser, a reload that keeps the progress; the figures
//   durable     a win kept across a reload 0.1 s after it is stored and across the browser
//               killed 0.2 s after (ROUNDS times each)
//   errors      every start-up failure shows its card; without storage the game plays
//   offline     a second visit with the server stopped plays level 1; a plain static host
//               without the isolation headers works once the service worker took over; a new
//               version reaches the player on the next visit
//   screens     phone sizes and landscape (the turn-your-phone card), screenshots
// Prints one JSON line of figures at the end; exit code 1 on a failed check.
//   node web/test/web-test.mjs ROOT OUT_DIR [PART...]   (ROUNDS=N for durable; default 10)
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, readdirSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser, check, failed, passed, levelOneScript, phone, region, serve, sleep, treeCpuSeconds, treeRssKb } from './lib.mjs';

const [root, outDir, ...partsAsked] = process.argv.slice(2);
if (!root || !outDir) {
  console.error('usage: web-test.mjs ROOT OUT_DIR [play|durable|errors|offline|screens...]');
  process.exit(2);
}
const web = join(root, 'build/web');
mkdirSync(outDir, { recursive: true });
const parts = partsAsked.length ? partsAsked : ['play', 'durable', 'errors', 'offline', 'screens'];
const rounds = Number(process.env.ROUNDS || 10);
const figures = {};
const script = levelOneScript(root);
const errorsIn = (state) => (state.log || []).filter((l) => l.level === 'error').map((l) => l.text);
const ms = (v) => (v == null ? '?' : Math.round(v));
const mb = (b) => +(b / 1048576).toFixed(2);

// Counts the vibration pulses the page asks for (a headless browser has no motor).
const countVibrations = `(() => {
  window.wmVibrations = 0;
  Object.defineProperty(Navigator.prototype, 'vibrate', { configurable: true, value: function () { window.wmVibrations++; return true; } });
})();`;

// Level 1 from the home screen with its recorded script, through the driver; returns the
// last state. With `untilStored`, the last wait runs on the page's own frames instead, and the
// moment the win is stored (CurrentLevel moves on) is returned as `storedAt` (Date.now()).
async function playLevelOne(page, { untilStored = false } = {}) {
  const lines = ['wait 1', 'tap StartButton', 'wait 0.5', ...script];
  if (untilStored) while (lines.length && lines.at(-1).startsWith('wait')) lines.pop();
  // In one call: between calls the page's own frames would run on, and the recorded shots
  // expect the ball where the recording left it.
  let state = (await page.drive(lines.join('\n') + '\nstate')).at(-1);
  if (!untilStored) {
    // In real time the advert networks have filled by now, and a full-screen advert may come
    // up over the win: a player closes it.
    for (let i = 0; i < 40 && (!state.screens.includes('GameWinPanel') || state.ads?.onScreen); ++i)
      state = (await page.drive((state.ads?.onScreen ? 'ad close\n' : '') + 'wait 0.25\nstate')).at(-1);
    return state;
  }
  const before = state.helper.CurrentLevel;
  const until = Date.now() + 30000;
  while (Date.now() < until) {
    const r = await page.evaluate(`(() => { const s = JSON.parse(wobblemoor.drive('state')); return { s, t: performance.now() }; })()`);
    if (r.s.helper.CurrentLevel !== before) return { ...r.s, storedAt: Date.now(), storedAtPageMs: r.t };
    await sleep(5);
  }
  throw new Error('level 1 was not won (CurrentLevel stayed ' + before + ')');
}

// ---------------------------------------------------------------- play
async function partPlay() {
  const shots = outDir;
  writeFileSync(join(shots, 'remote_config.json'), '{"Show_Intertisil_Ads": "3"}');
  const srv = await serve(root, web, { WEB_SERVE_REMOTE_CONFIG: join(shots, 'remote_config.json') });
  const browser = await Browser.launch();
  const page = await browser.page();
  const url = `${srv.url}index.html?seed=1&set=remote_config.address=${srv.url}remote_config.json&set=analytics.endpoint=${srv.url}analytics`;
  try {
    await page.call('Page.addScriptToEvaluateOnNewDocument', { source: countVibrations });
    // ---- first visit: what it downloads, how soon it draws
    await srv.resetServed();
    const boot = await page.open(url, 'first visit');
    figures.firstFrameMs = ms(boot.firstFrameMs);
    console.log(`     first visit: first frame ${figures.firstFrameMs} ms (downloaded ${ms(boot.downloadedMs)}, program ${ms(boot.runtimeMs)}, ` +
                `sounds ${ms(boot.soundsMs)}, window ${ms(boot.windowMs)}, renderer ${ms(boot.rendererMs)}, scene ${ms(boot.sceneMs)})`);
    check(figures.firstFrameMs <= 2000, `first frame within 2 s at DPR 3 (${figures.firstFrameMs} ms)`);
    check(await page.evaluate('self.crossOriginIsolated === true'), 'the page is cross-origin isolated (threads)');
    // The offline copy is made after the first frame; its requests count for this visit.
    await page.waitFor(`navigator.serviceWorker.controller !== null`, 20000, 'the service worker to take over');
    await sleep(500);
    const first = await srv.served();
    figures.firstVisitBytes = first.bytes;
    figures.firstVisitRequests = first.requests;
    check(first.bytes <= 3 * 1048576, `the first visit downloads at most 3 MB (${mb(first.bytes)} MB in ${first.requests} requests)`);
    const script = first.files['wobblemoor.js'] || 0;
    check(script > 0 && script < 200000, `the program's script is fetched once, compressed (${script} bytes), for all ${await page.evaluate('Module.PThread.runningWorkers.length + Module.PThread.unusedWorkers.length')} threads' workers`);
    figures.workers = await page.evaluate('Module.PThread.runningWorkers.length + Module.PThread.unusedWorkers.length');

    // ---- the page fills the phone's screen at its density
    const fill = await page.evaluate(`(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height, bw: c.width, bh: c.height, vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio }; })()`);
    check(fill.x === 0 && fill.y === 0 && fill.w === fill.vw && fill.h === fill.vh,
      `the canvas fills the viewport (${fill.w} x ${fill.h} at ${fill.x}, ${fill.y} of ${fill.vw} x ${fill.vh})`);
    check(fill.bw === Math.round(fill.w * fill.dpr) && fill.bh === Math.round(fill.h * fill.dpr),
      `the canvas is drawn at the device's pixel ratio (${fill.bw} x ${fill.bh} at DPR ${fill.dpr})`);
    let state = await page.state();
    check(state.screens.includes('HomePanel'), 'the home screen is up');
    check(state.helper.CurrentLevel === 1, `a fresh player is at level 1 (${state.helper.CurrentLevel})`);
    await page.screenshot(join(shots, 'web-phone-home.png'));

    // ---- frame figures on the home screen (the page's own frames)
    await sleep(3000);
    const homeStats = await page.evaluate('wobblemoor.stats');
    figures.homeFps = +homeStats.fps.toFixed(1);
    figures.homeMsPerFrame = +homeStats.ms.toFixed(1);
    figures.homeSceneScale = +homeStats.scale.toFixed(2);
    figures.homeRssMb = +(treeRssKb(browser.proc.pid) / 1024).toFixed(0);
    figures.wasmHeapMb = mb(await page.evaluate('Module.HEAPU8.length'));
    console.log(`     home screen: ${figures.homeFps} fps, ${figures.homeMsPerFrame} ms per frame, scene at ${figures.homeSceneScale} px per CSS px; ` +
                `browser ${figures.homeRssMb} MB resident, wasm heap ${figures.wasmHeapMb} MB`);
    check(homeStats.scale >= 0.5 - 1e-3 && homeStats.scale <= 2 + 1e-3, `the scene's scale is within 0.5..2 (${homeStats.scale.toFixed(2)})`);

    // ---- level 1 with its recorded script
    const cpu0 = treeCpuSeconds(browser.proc.pid);
    const t0 = Date.now(), f0 = state.frame;
    state = await playLevelOne(page);
    figures.levelSeconds = +((Date.now() - t0) / 1000).toFixed(1);
    figures.levelCpuMsPerFrame = +((treeCpuSeconds(browser.proc.pid) - cpu0) * 1000 / Math.max(1, state.frame - f0)).toFixed(1);
    check(state.IsGameWin === true && state.screens.includes('GameWinPanel'), 'level 1 is won, the level-complete screen is up');
    const afterWin = state.helper;
    const vib = await page.evaluate('window.wmVibrations');
    check(state.haptics > 0 && vib === state.haptics, `each light-impact pulse is a vibration (${vib} vibrations, ${state.haptics} pulses)`);
    await page.screenshot(join(shots, 'web-phone-level-complete.png'));

    // ---- the outside services through the browser's fetch
    await page.drive('wait 1');
    state = await page.state();
    check(state.remoteConfig?.Show_Intertisil_Ads === '3', `remote values fetched from the server (${JSON.stringify(state.remoteConfig)})`);
    const a = state.analytics || {};
    check(a.delivered > 0, `analytics events uploaded (${a.delivered} of ${a.logged} delivered, ${a.queued} queued)`);
    const uploaded = await page.evaluate(`fetch('/analytics').then((r) => r.text())`);
    check(/level|start|win/i.test(uploaded), `the server holds the uploaded events (${uploaded.length} bytes)`);

    // ---- hidden and shown again: focus off (the reminder is scheduled), focus on
    const setHidden = (hidden) => page.evaluate(`(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
      document.dispatchEvent(new Event('visibilitychange'));
    })()`);
    await setHidden(true);
    const reminders = (await page.state()).notifications?.scheduled || [];
    check(reminders.length === 1, `hiding the page schedules the reminder (${reminders.map((n) => n.text).join('; ')})`);
    await setHidden(false);
    check((await page.state()).notifications?.scheduled.length === 0, 'showing it again cancels the reminder');

    // ---- a second visit: only the page is asked about again; two days later, the reminder
    // that came due meanwhile is a card over the game
    await setHidden(true);
    await page.waitFor('wobblemoor.dataSaved()', 10000, 'the progress to reach IndexedDB');
    await page.call('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
      const shift = 2 * 86400 * 1000, RealDate = Date;
      Date = class extends RealDate { constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + shift); } };
      Date.now = () => RealDate.now() + shift;
    })();` });
    await srv.resetServed();
    const reboot = await page.open(null, 'reload');
    figures.reloadFirstFrameMs = ms(reboot.firstFrameMs);
    await sleep(500);
    const second = await srv.served();
    figures.secondVisitBytes = second.bytes;
    figures.secondVisitRequests = second.requests;
    console.log(`     reload: first frame ${figures.reloadFirstFrameMs} ms; ${second.bytes} bytes in ${second.requests} requests (${Object.keys(second.files).join(', ')})`);
    check(second.bytes < 20000, `a second visit only revalidates (${second.bytes} bytes: ${JSON.stringify(second.files)})`);
    state = await page.state();
    for (const key of ['CurrentLevel', 'CurrentLevelNumber'])
      check(state.helper[key] === afterWin[key], `${key} kept across the reload (${state.helper[key]} = ${afterWin[key]})`);
    const card = await page.evaluate('wobblemoor.reminderCard || null');
    check(card && card.text === reminders[0]?.text, `the reminder that came due while away is a card (${JSON.stringify(card)})`);
    await page.screenshot(join(shots, 'web-phone-reminder-card.png'));
    await page.evaluate(`document.querySelector('#reminder button').click()`);

    // ---- the finger: START where the game put it, then the ring at the ball
    const start = await page.evaluate(`wobblemoor.buttonRect('StartButton')`);
    check(!!start, `the page knows where START is (${JSON.stringify(start)})`);
    const audio = () => page.evaluate(`(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'`);
    await page.touch(start.x + start.w / 2, start.y + start.h / 2);
    await sleep(500);
    state = await page.state();
    check(!state.screens.includes('HomePanel'), `a touch on START starts play (screens: ${state.screens.join(', ')})`);
    check((await audio()) === 'running', 'the sound plays after the first touch');
    const ring = await page.evaluate(`wobblemoor.buttonRect('PowerRing')`);
    const r = ring.w / 2, cx = ring.x + r, cy = ring.y + r;
    // A finger's error: within 0.05 ring radius of the middle, pulled down most of the way.
    const jx = (Math.random() - 0.5) * 0.1 * r, jy = (Math.random() - 0.5) * 0.1 * r;
    await page.swipe(cx + jx, cy + jy, cx + jx + 0.05 * r, cy + jy + 0.8 * r);
    await sleep(300);
    const ball = (await page.state()).ball;
    const speed = Math.hypot(...ball.velocity);
    check(speed > 1, `a pull on the ring fires the ball (${speed.toFixed(1)} m/s)`);
    await sleep(2500);
    const playStats = await page.evaluate('wobblemoor.stats');
    figures.playFps = +playStats.fps.toFixed(1);
    figures.playMsPerFrame = +playStats.ms.toFixed(1);
    figures.playSceneScale = +playStats.scale.toFixed(2);
    figures.playRssMb = +(treeRssKb(browser.proc.pid) / 1024).toFixed(0);
    console.log(`     in play: ${figures.playFps} fps, ${figures.playMsPerFrame} ms per frame, scene at ${figures.playSceneScale}; browser ${figures.playRssMb} MB resident`);
    await page.screenshot(join(shots, 'web-phone-level2.png'));

    // ---- the caps hold through fetch: "remote values" larger than a configuration may be
    // (the packed assets) are refused with an error in the log, and the game goes on
    await page.open(url.replace('remote_config.json', 'wobblemoor.data'), 'oversized remote values');
    let refused = [];
    for (let i = 0; i < 40 && !refused.length; ++i) {
      await sleep(250);
      refused = errorsIn(await page.state()).filter((l) => /Remote config:.*larger than/.test(l));
    }
    check(refused.length > 0, `remote values over the size cap are refused (${refused[0] ?? 'no error logged'})`);
    // And the deadline: a server that stalls after its first byte is given up on in time.
    const stallStart = Date.now();
    await page.open(url.replace('remote_config.json', 'remote_config_slow.json'), 'stalled remote values');
    let late = [];
    for (let i = 0; i < 80 && !late.length; ++i) {
      await sleep(250);
      late = errorsIn(await page.state()).filter((l) => /Remote config:.*within \d+ ms/.test(l));
    }
    check(late.length > 0, `a stalled answer ends at the deadline (${late[0] ?? 'no error logged'}; after ${((Date.now() - stallStart) / 1000).toFixed(1)} s)`);
    const frameNow = (await page.state()).frame;
    await sleep(500);
    check((await page.state()).frame > frameNow, 'the game kept running while the request waited');
    check(page.console.some((l) => l.includes('software rasterizer draws WebGL')), 'the renderer sees the software rasterizer');
    const bad = page.console.filter((l) => /exception|abort|RuntimeError/i.test(l));
    check(bad.length === 0, 'no exceptions in the page' + (bad.length ? ': ' + bad.slice(0, 3).join(' | ') : ''));
  } finally {
    await browser.close();
    await srv.stop();
    rmSync(browser.profile, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------- durable
// Small and at DPR 1: what is checked here is the saving, and the rounds are many.
const small = { width: 360, height: 640, deviceScaleFactor: 1, mobile: true };

async function partDurable() {
  const srv = await serve(root, web);
  const url = `${srv.url}index.html?seed=1`;
  let reloadKept = 0, killKept = 0;
  const idbMs = [];
  // A reload 0.1 s after the win is stored (the saved progress cleared between rounds).
  {
    const browser = await Browser.launch({ size: small });
    const page = await browser.page({ size: small });
    await page.call('Page.addScriptToEvaluateOnNewDocument', { source: countVibrations });
    try {
      for (let i = 0; i < rounds; ++i) {
        await page.call('Storage.clearDataForOrigin', { origin: srv.url.replace(/\/$/, ''), storageTypes: 'indexeddb' });
        await page.open(url, `round ${i + 1}`);
        if (i === 0) {
          // Vibration switched off in the settings: the game asks for no pulse at all.
          await page.drive('tap SettingButton\nwait 0.6\ntap VibrationButton\nwait 0.2\ntap CloseButton\nwait 0.6');
        }
        const s = await playLevelOne(page, { untilStored: true });
        if (i === 0) {
          const vib = await page.evaluate('window.wmVibrations');
          check(s.helper.Vibration === false && s.collected.length > 0 && vib === 0,
            `with vibration off, no vibration (${vib}) while ${s.collected.length} animals were hit`);
        }
        // How long from the win being seen stored to its commit in IndexedDB, in the page.
        const saved = await page.evaluate(`new Promise((resolve) => {
          (function poll() { if (wobblemoor.dataSaved()) resolve(Module.dataLastWriteMs - ${s.storedAtPageMs}); else setTimeout(poll, 1); })(); })`);
        idbMs.push(Math.max(0, Math.round(saved)));
        await sleep(Math.max(0, 100 - (Date.now() - s.storedAt)));
        await page.open(null, `round ${i + 1} reloaded`);
        const after = await page.state();
        if (after.helper.CurrentLevel === 2) reloadKept++;
        else console.log(`     round ${i + 1}: the win was lost on the reload (CurrentLevel ${after.helper.CurrentLevel}; saved in ${saved.toFixed(0)} ms)`);
      }
    } finally {
      await browser.close();
      rmSync(browser.profile, { recursive: true, force: true });
    }
  }
  figures.storedToIndexedDbMsMax = Math.max(...idbMs);
  figures.storedToIndexedDbMsMedian = [...idbMs].sort((a, b) => a - b)[Math.floor(idbMs.length / 2)];
  check(reloadKept === rounds, `a win is kept across a reload 0.1 s after it is stored (${reloadKept} of ${rounds}; in IndexedDB within ${figures.storedToIndexedDbMsMax} ms, median ${figures.storedToIndexedDbMsMedian})`);
  // The browser killed by its process id 0.2 s after, the same profile opened again.
  for (let i = 0; i < rounds; ++i) {
    const profile = mkdtempSync(join(tmpdir(), 'wm-web-kill-'));
    try {
      let browser = await Browser.launch({ profile, size: small });
      let page = await browser.page({ size: small });
      await page.open(url, `kill round ${i + 1}`);
      const s = await playLevelOne(page, { untilStored: true });
      await sleep(Math.max(0, 200 - (Date.now() - s.storedAt)));
      await browser.kill();
      browser = await Browser.launch({ profile, size: small });
      page = await browser.page({ size: small });
      await page.open(url, `kill round ${i + 1} reopened`);
      const after = await page.state();
      if (after.helper.CurrentLevel === 2) killKept++;
      else console.log(`     kill round ${i + 1}: the win was lost (CurrentLevel ${after.helper.CurrentLevel})`);
      await browser.close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  }
  check(killKept === rounds, `a win is kept when the browser is killed 0.2 s after it is stored (${killKept} of ${rounds})`);
  await srv.stop();
}

// ---------------------------------------------------------------- errors
// A copy of the build to break: without its precompressed copies, so what is served is what
// is on disk.
function brokenCopy(name, breakIt) {
  const dir = mkdtempSync(join(tmpdir(), `wm-web-${name}-`));
  for (const f of readdirSync(web)) if (!/\.(gz|br)$/.test(f)) cpSync(join(web, f), join(dir, f));
  breakIt(dir);
  return dir;
}

async function partErrors() {
  const missing = brokenCopy('missing', (d) => unlinkSync(join(d, 'wobblemoor.data')));
  const damaged = brokenCopy('damaged', (d) => {
    const p = join(d, 'wobblemoor.wasm'), b = readFileSync(p);
    b[b.length >> 1] ^= 0x5a;
    writeFileSync(p, b);
  });
  const servers = { good: await serve(root, web), plain: await serve(root, web, { WEB_SERVE_PLAIN: '1' }),
                    missing: await serve(root, missing), damaged: await serve(root, damaged) };
  const cases = [
    { name: 'no WebAssembly', server: 'good', kind: 'wasm', init: `delete window.WebAssembly;` },
    { name: 'no WebGL 2', server: 'good', kind: 'webgl', init: `(() => { const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (t, a) { return t === 'webgl2' ? null : get.call(this, t, a); }; })();` },
    { name: 'no cross-origin isolation', server: 'plain', query: '&sw=0', kind: 'isolation' },
    { name: 'a missing file', server: 'missing', kind: 'missing', text: /wobblemoor\.data.*404/ },
    { name: 'a damaged file', server: 'damaged', kind: 'damaged', text: /wobblemoor\.wasm/ },
    { name: 'IndexedDB missing', server: 'good', plays: true, notice: /no IndexedDB/,
      init: `Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => undefined });` },
    { name: 'IndexedDB failing', server: 'good', plays: true, notice: /failed to open/,
      init: `IDBFactory.prototype.open = function () {
        const req = { error: new DOMException('the disk is full', 'UnknownError') };
        setTimeout(() => req.onerror && req.onerror({ target: req, preventDefault() {} }), 10);
        return req; };` },
  ];
  try {
    for (const c of cases) {
      const browser = await Browser.launch();
      const page = await browser.page();
      try {
        if (c.init) await page.call('Page.addScriptToEvaluateOnNewDocument', { source: c.init });
        await page.call('Page.navigate', { url: `${servers[c.server].url}index.html?seed=1${c.query || ''}` });
        await page.waitFor('!!(window.wobblemoor && (wobblemoor.ready || wobblemoor.startError))', 60000, c.name);
        const shot = join(outDir, `web-error-${c.name.replace(/\W+/g, '-')}.png`);
        await sleep(300);
        await page.screenshot(shot);
        const err = await page.evaluate('wobblemoor.startError');
        if (c.plays) {
          const notice = await page.evaluate(`(() => { const n = document.getElementById('notice'); return n.hidden ? null : n.textContent; })()`);
          const s = err ? null : await page.state();
          check(!err && s && s.screens.includes('HomePanel') && c.notice.test(notice || ''),
            `${c.name}: the game plays, with a notice that progress is not kept (${err ? err.text : notice})`);
          // And keeps playing: a level starts.
          if (s) check(!(await page.drive('tap StartButton\nwait 0.5\nstate'))[0].screens.includes('HomePanel'), `${c.name}: a level starts`);
        } else {
          const shown = await page.evaluate(`(() => { const e = document.getElementById('error'); return e.hidden ? null : e.textContent; })()`);
          check(err && err.kind === c.kind && shown && (!c.text || c.text.test(shown)),
            `${c.name}: a card says so (${err ? err.kind + ': ' + err.title + ' / ' + err.text : 'none'})`);
          // In the game's look: the panel is light, its title in the primary colour.
          const look = await page.evaluate(`(() => { const p = document.querySelector('#error .panel'), h = p.querySelector('h1');
            return [getComputedStyle(p).backgroundColor, getComputedStyle(h).color]; })()`);
          check(look[0] === 'rgba(255, 255, 255, 0.94)' && look[1] === 'rgb(255, 138, 61)', `${c.name}: the card is a game panel (${look.join(', ')})`);
        }
      } finally {
        await browser.close();
        rmSync(browser.profile, { recursive: true, force: true });
      }
    }
  } finally {
    for (const s of Object.values(servers)) await s.stop();
    rmSync(missing, { recursive: true, force: true });
    rmSync(damaged, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------- offline
async function partOffline() {
  // A second visit with the server stopped.
  {
    const srv = await serve(root, web);
    const port = srv.port;
    const browser = await Browser.launch();
    const page = await browser.page();
    try {
      await page.open(`${srv.url}index.html?seed=1`, 'online visit');
      await page.waitFor(`navigator.serviceWorker.controller !== null`, 20000, 'the service worker to take over');
      await page.waitFor(`caches.keys().then((k) => Promise.all(k.map((n) => caches.open(n).then((c) => c.keys())))).then((l) => l.flat().length >= 10)`,
        20000, 'the offline copy');
      await srv.stop();
      let down = false;
      try { await fetch(`http://127.0.0.1:${port}/served`); } catch { down = true; }
      check(down, 'the server is stopped');
      await page.open(`http://127.0.0.1:${port}/index.html?seed=1`, 'offline visit');
      const s = await playLevelOne(page);
      check(s.IsGameWin === true, 'with the server stopped, the second visit plays level 1 to a win');
    } finally {
      await browser.close();
      rmSync(browser.profile, { recursive: true, force: true });
    }
  }
  // A plain static host: no isolation headers, no compression.
  const dir = brokenCopy('plain', () => {});
  const srv = await serve(root, dir, { WEB_SERVE_PLAIN: '1' });
  const browser = await Browser.launch();
  const page = await browser.page();
  try {
    await page.open(`${srv.url}index.html?seed=1`, 'plain host');
    check(await page.evaluate('self.crossOriginIsolated === true'), 'on a plain host the service worker makes the page isolated');
    const s = (await page.drive('tap StartButton\nwait 0.5\nshoot 0 0.8\nwait 1\nstate')).at(-1);
    check(Math.hypot(...s.ball.velocity) > 0.5 || s.ball.position[2] > 1, `and the game plays there (ball at z ${s.ball.position[2].toFixed(1)})`);
    // A new version on the host reaches the player on the next visit.
    for (const f of ['index.html', 'sw.js']) {
      const p = join(dir, f);
      writeFileSync(p, readFileSync(p, 'utf8').replace(/"version": "[0-9a-f]+"|\/\*WM_VERSION\*\/"[0-9a-f]+"/g,
        (m) => m.replace(/[0-9a-f]{12}/, 'feedc0ffee42')));
    }
    await page.open(`${srv.url}index.html?seed=1`, 'next visit');
    const version = await page.evaluate('wobblemoor.version');
    check(version === 'feedc0ffee42', `a new version reaches the player on the next visit (${version})`);
  } finally {
    await browser.close();
    await srv.stop();
    rmSync(browser.profile, { recursive: true, force: true });
    rmSync(dir, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------- screens
async function partScreens() {
  const srv = await serve(root, web);
  const sizes = [
    { width: 360, height: 640, deviceScaleFactor: 3, mobile: true },
    { width: 390, height: 844, deviceScaleFactor: 3, mobile: true },
    { width: 412, height: 915, deviceScaleFactor: 3, mobile: true },
    { width: 844, height: 390, deviceScaleFactor: 3, mobile: true },
  ];
  const browser = await Browser.launch();
  const page = await browser.page();
  try {
    await page.open(`${srv.url}index.html?seed=1&sw=0`, 'screens');
    for (const size of sizes) {
      await page.setSize(size);
      await sleep(800);
      const name = `web-${size.width}x${size.height}.png`;
      const path = await page.screenshot(join(outDir, name));
      const info = await page.evaluate(`(() => { const c = document.getElementById('canvas');
        return { turn: !document.getElementById('turn').hidden, canvas: getComputedStyle(c).visibility, bw: c.width, bh: c.height }; })()`);
      const sideways = size.width > size.height;
      if (sideways) {
        check(info.turn && info.canvas === 'hidden', `${size.width} x ${size.height}: the turn-your-phone card instead of the game`);
        const [mean, spread] = region(path, size.deviceScaleFactor, size.width * 0.3, size.height * 0.3, size.width * 0.4, size.height * 0.4);
        check(mean > 0.5 && spread > 0.05, `the card is drawn (grey ${mean.toFixed(2)}, spread ${spread.toFixed(3)})`);
      } else {
        check(!info.turn && info.bw === size.width * 3 && info.bh === size.height * 3,
          `${size.width} x ${size.height}: the game fills the screen at DPR 3 (${info.bw} x ${info.bh})`);
      }
      console.log(`     screenshot ${path}`);
    }
    // Upright again: the game comes back.
    await page.setSize(phone);
    await sleep(500);
    check(await page.evaluate(`document.getElementById('turn').hidden`), 'turned back upright, the card goes');
  } finally {
    await browser.close();
    await srv.stop();
    rmSync(browser.profile, { recursive: true, force: true });
  }
}

const all = { play: partPlay, durable: partDurable, errors: partErrors, offline: partOffline, screens: partScreens };
for (const name of parts) {
  if (!all[name]) { check(false, `no part named ${name}`); continue; }
  const t0 = Date.now();
  console.log(`---- ${name}`);
  try {
    await all[name]();
  } catch (e) {
    check(false, `${name}: ${e.message}`);
  }
  console.log(`     (${name}: ${((Date.now() - t0) / 1000).toFixed(0)} s)`);
}
const failures = failed();
console.log(JSON.stringify({ result: failures.length ? 'fail' : 'pass', failures, ...figures }));
console.log(`web-test: ${passed()} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
