// Runs inside the program's script before main(): the data directory /data is a file system in
// memory, filled from IndexedDB before the game starts and written back as it changes.
//
// The page (page.js) opens the database and reads every saved file while the game downloads
// (Module.storage, a promise of {db, entries} or {error}). Here the files are laid out, and
// every change below /data is written back in one IndexedDB transaction: started right after
// the task that changed it (a store write, a whole SQLite transaction), so a win is in
// IndexedDB within a few milliseconds, not after a scan of every file as FS.syncfs does. The
// records keep IDBFS's layout ({timestamp, mode, contents} under the path, in the store
// FILE_DATA of the database "/data"), so progress saved by earlier builds is read as it was.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/data';
  var storeName = 'FILE_DATA';
  FS.mkdir(dir);
  var db = null;
  var dirty = new Map();  // path -> true (write its contents) or false (remove it)
  var flushTimer = 0;
  var failedOnce = false;
  Module['dataWrites'] = 0;     // transactions committed
  Module['dataPending'] = 0;    // transactions started and not yet committed
  Module['dataLastWriteMs'] = 0;  // when the last commit was reported

  function storageFailed(why) {
    console.error('data: ' + why);
    if (failedOnce) return;
    failedOnce = true;
    if (Module['onStorageFailed']) Module['onStorageFailed'](why);
  }

  function lay(entries) {
    // Parents before children: sorted by path.
    entries.sort(function (a, b) { return a.path < b.path ? -1 : a.path > b.path ? 1 : 0; });
    entries.forEach(function (e) {
      if (e.path.indexOf(dir + '/') !== 0 || !e.value) return;
      var v = e.value;
      try {
        if (FS.isDir(v.mode)) {
          try { FS.mkdir(e.path, v.mode); } catch (err) { /* there already */ }
        } else if (FS.isFile(v.mode) && v.contents) {
          FS.writeFile(e.path, new Uint8Array(v.contents.buffer || v.contents,
                                              v.contents.byteOffset || 0, v.contents.byteLength),
                       { canOwn: false });
          FS.chmod(e.path, v.mode);
        }
        if (v.timestamp) FS.utime(e.path, +v.timestamp, +v.timestamp);
      } catch (err) {
        console.error('data: cannot restore ' + e.path + ' (' + err + ')');
      }
    });
  }

  function record(path) {
    var node;
    try { node = FS.lookupPath(path).node; } catch (e) { return null; }
    var stat = FS.stat(path);
    if (FS.isDir(stat.mode)) return { timestamp: stat.mtime, mode: stat.mode };
    if (!FS.isFile(stat.mode)) return null;
    // A copy: the file may change before IndexedDB has cloned it (it does so at put, but
    // the memory file system may also hand out its live buffer).
    return { timestamp: stat.mtime, mode: stat.mode,
             contents: MEMFS.getFileDataAsTypedArray(node).slice() };
  }

  // Writes every changed path in one transaction; IndexedDB runs transactions on one store in
  // the order they were made, so a later one never lands under an earlier one.
  function flush() {
    if (flushTimer) { clearTimeout(flushTimer); flushTimer = 0; }
    if (!db || dirty.size === 0) return;
    var batch = dirty;
    dirty = new Map();
    var tx;
    try {
      tx = db.transaction([storeName], 'readwrite');
      var store = tx.objectStore(storeName);
      batch.forEach(function (keep, path) {
        var r = keep ? record(path) : null;
        if (r) store.put(r, path);
        else store.delete(path);
      });
      // Committed now, not once this thread has taken the requests' success events: those
      // wait behind the frame being drawn, and the commit would wait with them.
      if (tx.commit) tx.commit();
    } catch (e) {
      batch.forEach(function (keep, path) { if (!dirty.has(path)) dirty.set(path, keep); });
      storageFailed('cannot save progress to IndexedDB (' + e + ')');
      return;
    }
    Module['dataPending']++;
    tx.oncomplete = function () {
      Module['dataPending']--;
      Module['dataWrites']++;
      Module['dataLastWriteMs'] = performance.now();
    };
    tx.onabort = tx.onerror = function (ev) {
      if (ev && ev.type === 'error') return;  // the abort that follows reports it
      Module['dataPending']--;
      // Written again with the next change (the memory copy is intact).
      batch.forEach(function (keep, path) { if (!dirty.has(path)) dirty.set(path, keep); });
      storageFailed('cannot save progress to IndexedDB (' + (tx.error || 'aborted') + ')');
    };
  }

  function changed(path, keep) {
    if (typeof path !== 'string' || (path !== dir && path.indexOf(dir + '/') !== 0)) return;
    if (!db) return;
    dirty.set(path, keep);
    // Leaving (the tab closed or hidden): now, the page may not see another task.
    if (document.visibilityState === 'hidden') return flush();
    // Otherwise at the end of this task: one transaction for a burst of writes.
    if (!flushTimer) flushTimer = setTimeout(flush, 0);
  }
  function watch(name, paths) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(this, arguments);
      var list = paths.apply(null, arguments);
      for (var i = 0; i < list.length; i += 2) changed(list[i], list[i + 1]);
      return result;
    };
  }
  function pathOfStream(stream) { return stream && stream.path; }
  watch('write', function (stream) { return [pathOfStream(stream), true]; });
  watch('msync', function (stream) { return [pathOfStream(stream), true]; });
  watch('ftruncate', function (fd) { var s = FS.getStream(fd); return [s && s.path, true]; });
  watch('truncate', function (p) { return [p, true]; });
  watch('mkdir', function (p) { return [p, true]; });
  watch('unlink', function (p) { return [p, false]; });
  watch('rmdir', function (p) { return [p, false]; });
  watch('rename', function (from, to) {
    var list = [from, false, to, true];
    // A directory carries its files along: each one moves.
    try {
      var walk = function (p) {
        FS.readdir(p).forEach(function (n) {
          if (n === '.' || n === '..') return;
          var old = from + p.slice(to.length) + '/' + n, now = p + '/' + n;
          list.push(old, false, now, true);
          if (FS.isDir(FS.stat(now).mode)) walk(now);
        });
      };
      if (FS.isDir(FS.stat(to).mode)) walk(to);
    } catch (e) { /* not there: nothing more moved */ }
    return list;
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);

  // Every change has reached IndexedDB (for tests that reload the page).
  Module['dataSaved'] = function () { return dirty.size === 0 && Module['dataPending'] === 0; };
  Module['dataPersistent'] = false;

  addRunDependency('wm-data');
  var ready = Module['storage'] || Promise.resolve({ error: 'no storage was opened' });
  ready.then(function (s) {
    if (s && s.db) {
      lay(s.entries || []);
      db = s.db;
      Module['dataPersistent'] = true;
      // Another tab of the game upgrading the database closes this one's connection.
      db.onversionchange = function () { db.close(); db = null; storageFailed('the saved progress is open in a newer tab'); };
      db.onclose = function () { db = null; storageFailed('the browser closed the saved progress'); };
    } else {
      storageFailed((s && s.error) || 'no storage');
    }
  }, function (e) {
    storageFailed(String(e));
  }).then(function () {
    // What was scheduled last time, before the game reschedules it (for the reminder card).
    try {
      Module['savedNotifications'] = JSON.parse(FS.readFile(dir + '/notifications.json', { encoding: 'utf8' }));
    } catch (e) {
      Module['savedNotifications'] = null;
    }
    removeRunDependency('wm-data');
  });
});
