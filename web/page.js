// The page around the game: checks that the browser can run it, downloads the program and its
// data under one progress bar (checked against the build's list of sizes and hashes), opens
// the saved progress, starts the program, and then: sound and the reminder permission on the
// first touch, the reminder card, the "turn your phone" card, the frame figures (?stats=1)
// and window.wobblemoor for tests (drive, timings, errors).
(function () {
  'use strict';
  var started = performance.now();
  var build = window.WM_BUILD || { version: 'dev', files: {} };
  var canvas = document.getElementById('canvas');
  var query = new URLSearchParams(location.search);

  var api = window.wobblemoor = {
    version: build.version,
    ready: false,
    firstFrameMs: null,    // navigation to the first frame drawn
    scriptMs: started,     // navigation to this script's start
    downloadedMs: null,    // navigation to every file downloaded and checked
    startError: null,      // {kind, title, text} when the game cannot start
    storageNotice: null,   // why progress is not kept, when it is not
    stats: null,           // {fps, ms, workMs, scale}, twice a second
    log: [],               // the program's output lines
    drive: function () { throw new Error('the game has not started'); },
    dataSaved: function () { return Module.dataSaved ? Module.dataSaved() : false; },
  };

  // ---- cards in the game's look (index.html's styles)
  var loading = document.getElementById('loading');
  var bar = document.getElementById('progress-fill');
  var barText = document.getElementById('progress-text');
  function progress(fraction, text) {
    bar.style.width = (Math.max(0, Math.min(1, fraction)) * 100).toFixed(1) + '%';
    barText.textContent = text;
  }
  function card(id, title, text, button) {
    var el = document.getElementById(id);
    el.querySelector('h1').textContent = title;
    el.querySelector('p').textContent = text;
    var b = el.querySelector('button');
    if (b && button) { b.textContent = button.text; b.onclick = button.onclick; }
    el.hidden = false;
    return el;
  }
  var failed = false;
  function fail(kind, title, text) {
    if (failed) return;
    failed = true;
    api.startError = { kind: kind, title: title, text: text };
    console.error('page: ' + kind + ': ' + text);
    loading.hidden = true;
    canvas.style.visibility = 'hidden';
    card('error', title, text, { text: 'TRY AGAIN', onclick: function () { location.reload(); } });
  }
  // Progress that cannot be kept: the game plays, and says so once.
  function storageNotice(why) {
    if (api.storageNotice) return;
    api.storageNotice = why;
    var el = card('notice', 'Progress will not be kept',
                  'This browser does not let the game save (' + why + '). You can play, but your levels and skins are lost when the page closes.',
                  { text: 'OK', onclick: function () { el.hidden = true; } });
  }
  window.addEventListener('error', function (e) {
    // A failure before the first frame leaves nothing on screen but this card.
    if (!api.ready) fail('crash', 'Wobblemoor stopped', String(e.message || e));
  });

  // ---- the address: ?seed=N&set=key=value&set=...&msaa=N&stats=1
  // A link is outside input: settings that name an address may only name this page's own
  // origin, so a crafted link cannot send the player's events elsewhere or feed the game
  // foreign values.
  var args = [];
  query.getAll('set').forEach(function (s) {
    var eq = s.indexOf('='), value = s.slice(eq + 1);
    if (eq > 0 && /^(https?:|file:|\/\/)/i.test(value)) {
      var origin = null;
      try { origin = new URL(value, location.href).origin; } catch (e) {}
      if (origin !== location.origin) {
        console.error('page: ignored ' + s.slice(0, eq) + ' (only addresses on ' + location.origin + ' are taken)');
        return;
      }
    }
    args.push('--set', s);
  });
  if (/^\d+$/.test(query.get('seed') || '')) args.push('--seed', query.get('seed'));
  if (/^-?\d+$/.test(query.get('msaa') || '')) args.push('--msaa', query.get('msaa'));
  // A fixed resolution of the 3D scene (pixels per CSS pixel) instead of the frame budget's.
  var fixedScale = parseFloat(query.get('scale'));
  if (fixedScale > 0 && fixedScale <= 3) args.push('--scale', String(fixedScale));

  // ---- the screen: safe-area insets and the turn-your-phone card
  var insetProbe = document.getElementById('insets');
  function insets() {
    var s = getComputedStyle(insetProbe);
    return { top: parseFloat(s.paddingTop) || 0, right: parseFloat(s.paddingRight) || 0,
             bottom: parseFloat(s.paddingBottom) || 0, left: parseFloat(s.paddingLeft) || 0 };
  }
  var turn = document.getElementById('turn');
  // Phones and tablets held sideways get the card; a desktop browser's wide window shows the
  // portrait game in the middle of it instead.
  var touchFirst = matchMedia('(pointer: coarse)');
  function layout() {
    var w = window.innerWidth, h = window.innerHeight;
    var sideways = touchFirst.matches && w > h;
    turn.hidden = !sideways;
    document.body.classList.toggle('sideways', sideways);
    api.screen = { width: w, height: h, dpr: window.devicePixelRatio || 1, insets: insets(), sideways: sideways };
    tellInsets();
  }
  // The game keeps its interface inside the notch and the home bar: it is told their sizes
  // (CSS pixels, as env(safe-area-inset-*) gives them) at start and whenever they may change.
  function tellInsets() {
    var i = api.screen && api.screen.insets;
    if (i && window.Module && Module._wm_set_safe_area) Module._wm_set_safe_area(i.top, i.bottom);
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  if (window.visualViewport) visualViewport.addEventListener('resize', layout);
  if (touchFirst.addEventListener) touchFirst.addEventListener('change', layout);

  // ---- the program's Module
  var Module = window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (t) { api.log.push(t); console.log(t); },
    printErr: function (t) { api.log.push(t); console.warn(t); },
    setStatus: function () {},  // the progress bar is ours
    onRuntimeInitialized: function () { Module.runtimeMs = performance.now(); tellInsets(); },
    onAbort: function (what) { fail('crash', 'Wobblemoor stopped', String(what)); },
    onStorageFailed: function (why) { storageNotice(why); },
    // The program could not open its window or renderer (WebGL 2 refused, say).
    onStartError: function (kind, text) {
      if (kind === 'webgl') {
        console.error('page: ' + text);  // the details, for whoever looks
        fail('webgl', 'WebGL 2 is not available', 'Wobblemoor draws with WebGL 2, which this browser or device does not offer or has switched off. Try another browser, or switch on hardware acceleration.');
      }
      else fail(kind, 'Wobblemoor cannot start', text);
    },
    onStats: function (fps, ms, workMs, scale) {
      api.stats = { fps: fps, ms: ms, workMs: workMs, scale: scale };
      if (statsBox) statsBox.textContent = fps.toFixed(0) + ' fps  ' + ms.toFixed(1) + ' ms  scene ' + scale.toFixed(2) + 'x';
    },
    onFirstFrame: function () {
      api.firstFrameMs = performance.now();
      // Where the time to the first frame went: downloaded and checked, compiled, main()
      // entered, sounds made.
      api.boot = { downloadedMs: api.downloadedMs, runtimeMs: Module.runtimeMs, mainMs: Module.mainMs,
                   soundsMs: Module.soundsReadyMs, windowMs: Module.windowMs, rendererMs: Module.rendererMs,
                   sceneMs: Module.sceneMs, firstFrameMs: api.firstFrameMs };
      loading.hidden = true;
      api.drive = Module.cwrap('wm_drive', 'string', ['string']);
      var rect = Module.cwrap('wm_button_rect', 'string', ['string']);
      // Where a button of the game is on the page, in CSS pixels: {x, y, w, h} or null.
      api.buttonRect = function (name) {
        var r = rect(name);
        if (!r) return null;
        var b = JSON.parse(r), c = canvas.getBoundingClientRect();
        return { x: c.left + b.x, y: c.top + b.y, w: b.w, h: b.h };
      };
      api.ready = true;
      showReminderCard(Module.savedNotifications);
      // Not before: its copying of the files would compete with the first start.
      startWorker();
    },
  };
  var statsBox = null;
  if (query.get('stats') === '1') {
    statsBox = document.getElementById('stats');
    statsBox.hidden = false;
  }
  layout();

  // ---- start-up: what the browser must offer, in the order a player can do something about
  function boot() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return fail('wasm', 'This browser cannot run the game', 'Wobblemoor needs WebAssembly, which this browser does not offer or has switched off. Try an up-to-date Chrome, Firefox, Safari or Edge.');
    if (typeof WebGL2RenderingContext === 'undefined')
      return fail('webgl', 'WebGL 2 is not available', 'Wobblemoor draws with WebGL 2, which this browser does not offer. Try an up-to-date Chrome, Firefox, Safari or Edge.');
    isolate().then(function (ok) {
      if (!ok) return;  // reloading, or failed
      Module.storage = openStorage();
      // WebGL 2 itself is tried by the program: a context made here, this early, would wait
      // for the browser's GPU side to start (hundreds of milliseconds), where the program's
      // later one finds it running. A refusal comes back through onStartError.
      return download().then(start);
    }).catch(function (e) {
      fail('crash', 'Wobblemoor cannot start', String(e && e.message || e));
    });
  }

  // The program's threads need SharedArrayBuffer, which a browser gives only to a page that is
  // cross-origin isolated. A host that cannot send the headers for it gets them from our
  // service worker (sw.js), which adds them to every answer it serves: once it controls the
  // page, one reload makes the page isolated.
  function isolate() {
    var flag = 'wobblemoor.isolationReload';
    if (self.crossOriginIsolated) {
      sessionStorage.removeItem(flag);
      return Promise.resolve(true);
    }
    var noHeaders = function () {
      fail('isolation', 'This page is served without isolation',
           'Wobblemoor runs on several threads, which browsers allow only on a cross-origin isolated page. The server must send "Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp" (or allow the game\'s service worker, which adds them).');
      return false;
    };
    if (!('serviceWorker' in navigator) || query.get('sw') === '0' || sessionStorage.getItem(flag))
      return Promise.resolve(noHeaders());
    progress(0, 'Preparing…');
    return navigator.serviceWorker.register('sw.js').then(function () {
      if (navigator.serviceWorker.controller) return true;
      return new Promise(function (resolve) {
        navigator.serviceWorker.addEventListener('controllerchange', function () { resolve(true); });
        setTimeout(function () { resolve(!!navigator.serviceWorker.controller); }, 8000);
      });
    }).then(function (controlled) {
      if (!controlled) return noHeaders();
      sessionStorage.setItem(flag, '1');
      location.reload();
      return false;
    }, function (e) {
      console.error('page: the service worker did not start (' + e + ')');
      return noHeaders();
    });
  }

  // Offline play and updates: the service worker keeps this version's files.
  function startWorker() {
    if (!('serviceWorker' in navigator) || query.get('sw') === '0') return;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('page: no offline copy (' + e + ')');
    });
  }

  // ---- saved progress: the database IDBFS's layout uses, read while the game downloads
  function openStorage() {
    var idb;
    try { idb = window.indexedDB; } catch (e) { idb = null; }
    if (!idb) {
      var why = 'no IndexedDB';
      storageNotice(why);
      return Promise.resolve({ error: why });
    }
    return new Promise(function (resolve) {
      var settled = false;
      var done = function (r) { if (!settled) { settled = true; resolve(r); } };
      // A browser that never answers (a broken profile) must not hold the game.
      var timer = setTimeout(function () { done({ error: 'IndexedDB did not answer' }); }, 5000);
      var req;
      try {
        req = idb.open('/data', 21);
      } catch (e) {
        clearTimeout(timer);
        return done({ error: 'IndexedDB refused (' + (e && e.name || e) + ')' });
      }
      req.onupgradeneeded = function (e) {
        var db = e.target.result, store;
        store = db.objectStoreNames.contains('FILE_DATA') ? e.target.transaction.objectStore('FILE_DATA')
                                                         : db.createObjectStore('FILE_DATA');
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onblocked = function () { console.warn('page: the saved progress is held by another tab'); };
      req.onerror = function (e) {
        clearTimeout(timer);
        if (e && e.preventDefault) e.preventDefault();
        done({ error: 'IndexedDB failed to open (' + (req.error && req.error.name || 'error') + ')' });
      };
      req.onsuccess = function () {
        var db = req.result;
        var entries = [];
        try {
          var cur = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').openCursor();
          cur.onsuccess = function () {
            var c = cur.result;
            if (c) { entries.push({ path: String(c.key), value: c.value }); c.continue(); return; }
            clearTimeout(timer);
            done({ db: db, entries: entries });
          };
          cur.onerror = function (e) {
            clearTimeout(timer);
            if (e && e.preventDefault) e.preventDefault();
            done({ error: 'cannot read the saved progress (' + (cur.error && cur.error.name) + ')' });
          };
        } catch (e) {
          clearTimeout(timer);
          done({ error: 'cannot read the saved progress (' + e + ')' });
        }
      };
    }).then(function (r) {
      if (r.error) storageNotice(r.error);
      return r;
    });
  }

  // ---- the downloads: every file of the build under one bar, each checked
  var order = ['wobblemoor.wasm', 'wobblemoor.data', 'wobblemoor.js', 'wobblemoor.worker.js'];
  function urlOf(name) {
    var f = build.files[name];
    return f && f.sha256 ? name + '?v=' + f.sha256.slice(0, 16) : name;
  }
  function hex(buf) {
    return Array.prototype.map.call(new Uint8Array(buf), function (b) { return ('0' + b.toString(16)).slice(-2); }).join('');
  }
  var compiled = null;  // the program's module, compiled while it downloads
  function download() {
    var total = 0, got = {};
    order.forEach(function (n) { total += (build.files[n] && build.files[n].size) || 0; });
    var shown = function () {
      var sum = 0;
      for (var k in got) sum += got[k];
      progress(total ? sum / total : 0, 'Loading… ' + (total ? Math.floor(100 * Math.min(sum, total) / total) : 0) + '%');
    };
    shown();
    var one = function (name) {
      var want = build.files[name] || {};
      return fetch(urlOf(name)).then(function (r) {
        if (!r.ok) throw { kind: 'missing', name: name, why: r.status + ' ' + r.statusText };
        var parts = [], n = 0;
        var body = r.body;
        // The program compiles as it arrives; it runs only once its bytes have passed the check.
        if (name === 'wobblemoor.wasm' && body && body.tee && WebAssembly.compileStreaming) {
          var two = body.tee();
          body = two[1];
          compiled = WebAssembly.compileStreaming(new Response(two[0], { headers: { 'Content-Type': 'application/wasm' } }));
          compiled.catch(function () {});  // a damaged file is reported by the check below
        }
        var reader = body && body.getReader ? body.getReader() : null;
        if (!reader) return r.arrayBuffer();
        var pump = function () {
          return reader.read().then(function (step) {
            if (step.done) {
              var all = new Uint8Array(n), at = 0;
              parts.forEach(function (p) { all.set(p, at); at += p.length; });
              return all.buffer;
            }
            parts.push(step.value);
            n += step.value.length;
            got[name] = n;
            shown();
            return pump();
          });
        };
        return pump();
      }, function (e) {
        throw { kind: 'missing', name: name, why: 'the network failed (' + e + ')' };
      }).then(function (buf) {
        if (want.size != null && buf.byteLength !== want.size)
          throw { kind: 'damaged', name: name, why: buf.byteLength + ' bytes instead of ' + want.size };
        // Hashes need a secure context (https, or this machine); elsewhere the size is the check.
        if (!want.sha256 || !(self.crypto && crypto.subtle)) return buf;
        return crypto.subtle.digest('SHA-256', buf).then(function (d) {
          if (hex(d) !== want.sha256) throw { kind: 'damaged', name: name, why: 'its contents are not those of this version' };
          return buf;
        });
      });
    };
    return Promise.all(order.map(one)).then(function (bufs) {
      api.downloadedMs = performance.now();
      progress(1, 'Starting…');
      var files = {};
      order.forEach(function (n, i) { files[n] = bufs[i]; });
      return files;
    }, function (e) {
      if (!e || !e.kind) throw e;
      forget(e.name);
      if (e.kind === 'missing')
        fail('missing', 'A file of the game is missing', 'The game could not download ' + e.name + ' (' + e.why + '). Check the connection and try again.');
      else
        fail('damaged', 'A file of the game is damaged', e.name + ' did not arrive whole (' + e.why + '). Try again; if it keeps happening, the site has a broken copy.');
      return null;
    });
  }
  // A bad copy must not be served again from the offline store.
  function forget(name) {
    if (!self.caches) return;
    caches.keys().then(function (keys) {
      keys.forEach(function (k) { caches.open(k).then(function (c) { c.delete(urlOf(name)); c.delete(name, { ignoreSearch: true }); }); });
    }).catch(function () {});
  }

  // ---- the program: its files handed over from memory, so neither it nor its threads fetch
  function start(files) {
    if (!files || failed) return;
    var wasm = files['wobblemoor.wasm'];
    var module = compiled || WebAssembly.compile(wasm);
    Module.instantiateWasm = function (imports, receive) {
      module.then(function (m) {
        return WebAssembly.instantiate(m, imports).then(function (instance) { receive(instance, m); });
      }).catch(function (e) {
        fail('damaged', 'A file of the game is damaged', 'wobblemoor.wasm does not start (' + e + ').');
      });
      return {};
    };
    Module.getPreloadedPackage = function () { return files['wobblemoor.data']; };
    var script = new Blob([files['wobblemoor.js']], { type: 'text/javascript' });
    var worker = URL.createObjectURL(new Blob([files['wobblemoor.worker.js']], { type: 'text/javascript' }));
    // Each thread's worker runs the program's script from this copy.
    Module.mainScriptUrlOrBlob = script;
    Module.locateFile = function (path) { return path === 'wobblemoor.worker.js' ? worker : path; };
    var el = document.createElement('script');
    el.src = URL.createObjectURL(script);
    el.onerror = function () { fail('damaged', 'A file of the game is damaged', 'wobblemoor.js does not run.'); };
    document.body.appendChild(el);
  }

  // ---- sound and the reminder permission on the first touch
  // Browsers start sound only after the player touches the page; the first touch (or click,
  // or key) also asks once whether the daily reminder may use the system's notifications.
  function firstTouch() {
    ['pointerdown', 'touchstart', 'keydown'].forEach(function (e) {
      window.removeEventListener(e, firstTouch, true);
    });
    try {
      var sdl = Module.SDL2;
      if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
    } catch (e) { console.warn('sound: ' + e); }
    if ('Notification' in window && Notification.permission === 'default') {
      try { Notification.requestPermission().then(watchReminders, function () {}); } catch (e) {}
    }
  }
  ['pointerdown', 'touchstart', 'keydown'].forEach(function (e) {
    window.addEventListener(e, firstTouch, true);
  });
  // A new audio context made later (the mixer reopening) starts as soon as it can.
  setInterval(function () {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended' && navigator.userActivation &&
        navigator.userActivation.hasBeenActive) sdl.audioContext.resume();
  }, 1000);

  // ---- the daily reminder
  // The game keeps its schedule in the data directory. While the page is open and the player
  // has allowed notifications, a reminder that comes due is shown by the system; one that came
  // due while the page was closed is shown as a card on the next visit.
  var lastVisitKey = 'wobblemoor.lastVisit';
  function nextShowing(n, after) {
    var fire = n.fire_time_unix, every = n.repeat_seconds;
    if (fire > after || !(every > 0)) return fire;
    return fire + (Math.floor((after - fire) / every) + 1) * every;
  }
  function showReminderCard(saved) {
    var now = Date.now() / 1000;
    var last = 0;
    try {
      last = Number(localStorage.getItem(lastVisitKey) || 0);
      localStorage.setItem(lastVisitKey, String(Math.floor(now)));
    } catch (e) { /* no local storage: no card */ }
    if (!saved || !saved.notifications || !last) return;
    var due = saved.notifications.filter(function (n) {
      var t = nextShowing(n, last);
      return t > last && t <= now;
    });
    if (!due.length) return;
    var n = due[due.length - 1];
    var el = card('reminder', n.title, n.text, { text: 'OK', onclick: function () { el.hidden = true; } });
    api.reminderCard = { title: n.title, text: n.text };
  }
  var timers = [];
  function watchReminders() {
    if (!('Notification' in window) || Notification.permission !== 'granted') return;
    timers.forEach(clearTimeout);
    timers = [];
    var saved;
    try {
      saved = JSON.parse(Module.FS.readFile('/data/notifications.json', { encoding: 'utf8' }));
    } catch (e) { return; }
    var now = Date.now() / 1000;
    (saved.notifications || []).forEach(function (n) {
      var wait = (nextShowing(n, now) - now) * 1000;
      if (wait < 0 || wait > 2147483647) return;  // setTimeout's limit: about 24 days
      timers.push(setTimeout(function () {
        try { new Notification(n.title, { body: n.text }); } catch (e) { console.warn(e); }
        try { localStorage.setItem(lastVisitKey, String(Math.floor(Date.now() / 1000))); } catch (e) {}
        watchReminders();
      }, wait));
    });
  }
  // The game reschedules when it loses focus (the page hidden); look again then.
  document.addEventListener('visibilitychange', function () {
    try { localStorage.setItem(lastVisitKey, String(Math.floor(Date.now() / 1000))); } catch (e) {}
    setTimeout(watchReminders, 500);
  });
  setInterval(watchReminders, 60000);

  boot();
})();
