// The page around the game: settings from the address, sound and the reminder permission on
// the first touch, the reminder card, and window.wobblemoor for tests (drive, timings).
(function () {
  'use strict';
  var started = performance.now();
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');

  // ?seed=N&set=key=value&set=... become the program's --seed and --set options.
  var args = [];
  var query = new URLSearchParams(location.search);
  query.getAll('set').forEach(function (s) { args.push('--set', s); });
  if (query.get('seed')) args.push('--seed', query.get('seed'));
  if (query.get('msaa')) args.push('--msaa', query.get('msaa'));

  var api = window.wobblemoor = {
    ready: false,
    firstFrameMs: null,    // navigation to the first frame drawn
    scriptMs: null,        // navigation to the script's start
    log: [],               // the program's output lines
    drive: function () { throw new Error('the game has not started'); },
    dataSaved: function () { return Module.dataSaved ? Module.dataSaved() : false; },
  };

  var Module = window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (t) { api.log.push(t); console.log(t); },
    printErr: function (t) { api.log.push(t); console.warn(t); },
    setStatus: function (t) { if (t) status.textContent = t; },
    onAbort: function (what) { status.textContent = 'The game stopped: ' + what; },
    onFirstFrame: function () {
      api.firstFrameMs = performance.now();
      status.style.display = 'none';
      api.drive = Module.cwrap('wm_drive', 'string', ['string']);
      api.ready = true;
      showReminderCard(Module.savedNotifications);
    },
  };
  api.scriptMs = started;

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
    var last = Number(localStorage.getItem(lastVisitKey) || 0);
    localStorage.setItem(lastVisitKey, String(Math.floor(now)));
    if (!saved || !saved.notifications || !last) return;
    var due = saved.notifications.filter(function (n) {
      var t = nextShowing(n, last);
      return t > last && t <= now;
    });
    if (!due.length) return;
    var n = due[due.length - 1];
    var card = document.createElement('div');
    card.id = 'reminder';
    var title = document.createElement('b');
    title.textContent = n.title;
    var text = document.createElement('div');
    text.textContent = n.text;
    var ok = document.createElement('button');
    ok.textContent = 'OK';
    ok.onclick = function () { card.remove(); };
    card.append(title, text, ok);
    document.body.appendChild(card);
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
        localStorage.setItem(lastVisitKey, String(Math.floor(Date.now() / 1000)));
        watchReminders();
      }, wait));
    });
  }
  // The game reschedules when it loses focus (the page hidden); look again then.
  document.addEventListener('visibilitychange', function () {
    localStorage.setItem(lastVisitKey, String(Math.floor(Date.now() / 1000)));
    setTimeout(watchReminders, 500);
  });
  setInterval(watchReminders, 60000);
})();
