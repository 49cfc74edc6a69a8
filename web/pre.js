// Runs inside the program's script before main(): the data directory lives on IndexedDB and is
// written back after every change, so progress is kept when the tab is closed.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/data';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('wm-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('data: cannot read the saved progress (' + err + '); starting afresh');
    // What was scheduled last time, before the game reschedules it (for the reminder card).
    try {
      Module['savedNotifications'] = JSON.parse(FS.readFile(dir + '/notifications.json', { encoding: 'utf8' }));
    } catch (e) {
      Module['savedNotifications'] = null;
    }
    removeRunDependency('wm-data');
  });

  // Every change below the data directory is written back at the end of the task it happened
  // in: one store write costs one IndexedDB transaction, and a burst of writes costs one too.
  var syncing = false, again = false, queued = false;
  Module['dataSyncs'] = 0;
  function flush() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('data: cannot save progress to IndexedDB (' + err + ')');
      else Module['dataSyncs']++;
      if (again) { again = false; flush(); }
    });
  }
  function changed(path) {
    if (typeof path !== 'string' || path.indexOf(dir + '/') !== 0) return;
    // Leaving (the tab closed or hidden): start now, the page may not see another task.
    if (document.visibilityState === 'hidden') return flush();
    if (queued) return;
    queued = true;
    setTimeout(function () { queued = false; flush(); }, 0);
  }
  function watch(name, pathOf) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(this, arguments);
      changed(pathOf.apply(null, arguments));
      return result;
    };
  }
  var first = function (p) { return p; };
  watch('write', function (stream) { return stream && stream.path; });
  watch('ftruncate', function (fd) { var s = FS.getStream(fd); return s && s.path; });
  watch('truncate', first);
  watch('rename', function (from, to) { return to; });
  watch('unlink', first);
  watch('rmdir', first);
  // Has every change reached IndexedDB? (for tests that reload the page)
  Module['dataSaved'] = function () { return !syncing && !queued; };
});
