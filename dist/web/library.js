// The browser build's own functions written in JavaScript (linked with --js-library).
mergeInto(LibraryManager.library, {
  // The game's loop sleeps here (Asyncify) until the browser's next animation frame, when the
  // page shows what was drawn, or for 100 ms at most, as a hidden page has no animation frames.
  // The wake-up goes through callUserCallback, as emscripten_sleep's does, so that the program's
  // end after it ends the page's run.
  qb_wait_for_frame__deps: ['$callUserCallback'],
  qb_wait_for_frame: function() {
    Asyncify.handleSleep(function(wakeUp) {
      {{{ runtimeKeepalivePush() }}}
      var done = false;
      var finish = function() {
        if (done)
          return;
        done = true;
        {{{ runtimeKeepalivePop() }}}
        callUserCallback(wakeUp);
      };
      requestAnimationFrame(finish);
      setTimeout(finish, 100);
    });
  },
});
