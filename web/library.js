// The page's side of the platform layer, linked into tovrel.js.
mergeInto(LibraryManager.library, {
  // The page's file system keeps /data in memory; IndexedDB has it only once a sync is done. Each
  // request is one file sync or journal delete of SQLite's; the sync runs after the commit that
  // asked returns. `requested` counts the requests, `durable` the requests that a finished sync
  // covered, so a write is on the browser's storage once `durable` reaches the count at its commit.
  // SDL's audio needs the two helpers named here (it resumes the sound at the first touch).
  tovrel_request_sync__deps: ["$autoResumeAudioContext", "$dynCall"],
  tovrel_request_sync: function () {
    var s = Module.tovrelStore;
    s.requested++;
    if (s.busy) s.again = true;
    if (s.busy || s.scheduled) return;
    var run = function () {
      s.scheduled = false;
      s.busy = true;
      var upto = s.requested;
      FS.syncfs(false, function (err) {
        s.busy = false;
        if (err) console.warn("Tovrel: saving to the browser's storage failed: " + err);
        else s.durable = upto;
        if (s.again) {
          s.again = false;
          run();
        }
      });
    };
    s.scheduled = true;
    setTimeout(run, 0);
  },
});
