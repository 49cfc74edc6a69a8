// Headless Chromium for the web tests, in real time over the DevTools protocol (a pipe; no
// packages needed): start a browser on a profile, drive a page, stop the server or kill the
// browser as a player's phone would.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A phone: 390 x 844 CSS pixels at 3 device pixels each, touch, a phone's browser.
export const phone = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
export const phoneAgent =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36';

const failures = [];
let passes = 0;
export function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  else ++passes;
  return ok;
}
export const failed = () => failures;
export const passed = () => passes;

export function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

// tools/web-serve.sh on a port of its own; env adds WEB_SERVE_* settings.
export async function serve(root, dir, env = {}, port = null) {
  port = port || (await freePort());
  const child = spawn(join(root, 'tools/web-serve.sh'), [String(port), dir], {
    env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stdout.on('data', (d) => { log += d; });
  child.stderr.on('data', (d) => { log += d; });
  for (let i = 0; i < 100; ++i) {
    try {
      const r = await fetch(`http://127.0.0.1:${port}/served`);
      if (r.ok) break;
    } catch { /* not up yet */ }
    await sleep(50);
  }
  return {
    port, url: `http://127.0.0.1:${port}/`, log: () => log,
    served: async () => (await fetch(`http://127.0.0.1:${port}/served`)).json(),
    resetServed: () => fetch(`http://127.0.0.1:${port}/served`, { method: 'POST' }),
    stop: async () => {
      if (child.exitCode !== null) return;
      child.kill('SIGTERM');
      await Promise.race([new Promise((r) => child.once('exit', r)), sleep(3000)]);
    },
  };
}

// CPU seconds used so far by a process and every process under it, from /proc.
export function treeCpuSeconds(rootPid) {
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

// Resident memory (kB) of a process tree.
export function treeRssKb(rootPid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  let kb = 0;
  for (const pid of parents.keys()) {
    let p = pid;
    while (p > 1 && p !== rootPid) p = parents.get(p) ?? 0;
    if (p !== rootPid) continue;
    try {
      const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch { /* gone */ }
  }
  return kb;
}

export class Browser {
  // Starts Chromium on `profile` (a fresh folder when null).
  static async launch({ chromium = '/usr/bin/chromium', profile = null, size = phone } = {}) {
    const b = new Browser();
    b.profile = profile || mkdtempSync(join(tmpdir(), 'wm-web-test-'));
    const flags = [
      '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--remote-debugging-pipe', `--user-data-dir=${b.profile}`, '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-quic', '--autoplay-policy=user-gesture-required', '--noerrdialogs',
      `--window-size=${size.width},${size.height}`, 'about:blank',
    ];
    // The sandbox needs a user of its own; as root it must be off.
    if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
    b.proc = spawn(chromium, flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    b.err = '';
    b.proc.stderr.on('data', (d) => { b.err += d; });
    b.out = b.proc.stdio[3];
    b.nextId = 1;
    b.waiting = new Map();
    b.listeners = [];
    let pending = Buffer.alloc(0);
    b.proc.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end; (end = pending.indexOf(0)) >= 0;) {
        const msg = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        if (msg.id && b.waiting.has(msg.id)) {
          const { resolve, reject, method } = b.waiting.get(msg.id);
          b.waiting.delete(msg.id);
          if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
          else resolve(msg.result);
        } else if (msg.method) {
          for (const l of b.listeners) l(msg);
        }
      }
    });
    b.proc.stdio[4].on('error', () => {});
    b.out.on('error', () => {});
    b.exited = new Promise((r) => b.proc.once('exit', r));
    b.exited.then(() => { for (const [, w] of b.waiting) w.reject(new Error(`${w.method}: the browser is gone`)); b.waiting.clear(); });
    return b;
  }

  send(method, params = {}, sessionId) {
    if (this.proc.exitCode !== null || this.proc.signalCode) return Promise.reject(new Error(`${method}: the browser is gone`));
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.out.write(JSON.stringify(msg) + '\0');
    });
  }

  // The first tab, set up as a phone.
  async page({ size = phone, agent = phoneAgent, touch = true } = {}) {
    const { targetInfos } = await this.send('Target.getTargets');
    const target = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    const p = new Page(this, sessionId);
    await p.call('Runtime.enable');
    await p.call('Page.enable');
    await p.call('Network.enable');
    await p.setSize(size);
    if (agent) await p.call('Emulation.setUserAgentOverride', { userAgent: agent, platform: 'Linux armv8l' });
    if (touch) await p.call('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return p;
  }

  async close() {
    try { await Promise.race([this.send('Browser.close'), sleep(3000)]); } catch { /* gone already */ }
    await Promise.race([this.exited, sleep(3000)]);
    if (this.proc.exitCode === null && !this.proc.signalCode) this.proc.kill('SIGKILL');
    await Promise.race([this.exited, sleep(2000)]);
  }

  // The browser killed at once by its process id, as a phone's system does to a background
  // browser: nothing gets to run on the way out.
  async kill() {
    process.kill(this.proc.pid, 'SIGKILL');
    await Promise.race([this.exited, sleep(3000)]);
    // Its helpers (renderer, GPU) go with their parent's pipe; give them a moment.
    await sleep(300);
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.session = sessionId;
    this.console = [];
    this.bytes = 0;  // bytes the page received over the network (encoded, as sent)
    this.requests = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        this.console.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        this.console.push('exception: ' + (m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
      if (m.method === 'Network.responseReceived')
        this.requests.push({ url: m.params.response.url, status: m.params.response.status,
                             fromCache: !!(m.params.response.fromDiskCache || m.params.response.fromServiceWorker || m.params.response.fromPrefetchCache) });
      if (m.method === 'Network.loadingFinished') this.bytes += m.params.encodedDataLength || 0;
    });
  }
  call(method, params) { return this.browser.send(method, params, this.session); }

  async setSize(size) {
    this.size = size;
    await this.call('Emulation.setDeviceMetricsOverride', {
      width: size.width, height: size.height, deviceScaleFactor: size.deviceScaleFactor, mobile: !!size.mobile,
      screenOrientation: size.width > size.height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
    });
  }

  async evaluate(expression, timeoutMs = 120000) {
    let timer;
    const r = await Promise.race([
      this.call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }),
      new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`no answer in ${timeoutMs} ms: ${expression.slice(0, 80)}`)), timeoutMs); }),
    ]).finally(() => clearTimeout(timer));
    if (r.exceptionDetails) throw new Error(`page: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  async waitFor(expression, timeoutMs, what) {
    const until = Date.now() + timeoutMs;
    while (Date.now() < until) {
      try {
        if (await this.evaluate(expression, 10000)) return true;
      } catch (e) {
        // The page between two documents (a reload) answers nothing sensible: ask again.
        if (!/navigated|context|not defined|no answer/i.test(e.message)) throw e;
      }
      await sleep(25);
    }
    throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
  }

  // Goes to `url` (or reloads) and waits for the first frame; returns the page's timings.
  async open(url, what = 'the page') {
    await this.evaluate('window.wmOld = true').catch(() => {});
    if (url) await this.call('Page.navigate', { url });
    else await this.call('Page.reload', {});
    await this.waitFor('!window.wmOld && !!(window.wobblemoor && (wobblemoor.ready || wobblemoor.startError))', 60000, `${what}: the first frame`);
    const err = await this.evaluate('wobblemoor.startError');
    if (err) throw new Error(`${what}: the game did not start: ${err.kind}: ${err.text}`);
    return this.evaluate('wobblemoor.boot');
  }

  // Driver commands in the page; returns the parsed state lines.
  async drive(commands) {
    const text = await this.evaluate(`wobblemoor.drive(${JSON.stringify(commands)})`, 900000);
    const lines = text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
    const err = lines.find((l) => l.error);
    if (err) throw new Error(`driver: ${err.error.trim()} (after: ${commands.split('\n')[0]})`);
    return lines;
  }
  async state() { return (await this.drive('state'))[0]; }

  // A finger: down and up at (x, y) CSS pixels.
  async touch(x, y) {
    await this.call('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.call('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  // A finger pressed at one point, dragged to another over `steps` moves, released.
  async swipe(x0, y0, x1, y1, steps = 8, stepMs = 16) {
    await this.call('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y: y0 }] });
    for (let i = 1; i <= steps; ++i) {
      await sleep(stepMs);
      const t = i / steps;
      await this.call('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x0 + (x1 - x0) * t, y: y0 + (y1 - y0) * t }] });
    }
    await sleep(stepMs);
    await this.call('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async screenshot(path) {
    const shot = await this.call('Page.captureScreenshot', { format: 'png' });
    const { writeFileSync } = await import('node:fs');
    writeFileSync(path, Buffer.from(shot.data, 'base64'));
    return path;
  }
}

// Level 1's recorded script, from the level tests' table (the one place it is kept).
export function levelOneScript(root) {
  const file = join(root, 'tests/levels/scripts.json');
  const lines = JSON.parse(readFileSync(file, 'utf8'))['1'];
  if (!Array.isArray(lines) || !lines.length) throw new Error(`level 1's script not found in ${file}`);
  return lines;
}

// Mean grey and spread of a part of a screenshot (CSS pixels at the page's density).
export function region(path, density, x, y, w, h) {
  const k = density;
  return execFileSync('convert', [path, '-crop', `${Math.round(w * k)}x${Math.round(h * k)}+${Math.round(x * k)}+${Math.round(y * k)}`,
    '+repage', '-colorspace', 'gray', '-format', '%[fx:mean] %[fx:standard_deviation]', 'info:']).toString().split(' ').map(Number);
}
