// Runs before the game's module starts, in the page (scripts/web puts it into qbgame.js).
// The page's address may carry a seed for the game (?seed=N, and ?tickspeed=N, as the
// environment variables QB_SEED and QB_TICK_SPEED set them on the desktop); the settings folder
// lives in the browser's IndexedDB; sound waits for the player's first key or click.
(function () {
  "use strict";
  if (typeof window === "undefined")
    return;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    var query = new URLSearchParams(window.location.search);
    if (/^[0-9]+$/.test(query.get("seed") || ""))
      ENV.QB_SEED = query.get("seed");
    if (/^[0-9]+$/.test(query.get("tickspeed") || ""))
      ENV.QB_TICK_SPEED = query.get("tickspeed");
    // The settings folder ($HOME/.config) is read back from IndexedDB before the game starts.
    var folder = "/home/web_user/.config";
    try {
      FS.mkdirTree(folder);
    } catch (e) {
      // already there
    }
    FS.mount(IDBFS, {}, folder);
    addRunDependency("settings");
    FS.syncfs(true, function (err) {
      if (err)
        console.warn("qbgame: the saved settings could not be read: " + err);
      removeRunDependency("settings");
    });
  });

  // The game asks for full screen (Alt+Enter) from its loop, a moment after the key's own
  // handler has returned. Emscripten's events then put the request off until the next key or
  // click, which may never come; the browser grants it all the same while the player's key
  // press still counts as recent (navigator.userActivation), so it is made at once then.
  Module.preRun.push(function () {
    if (typeof JSEvents === "undefined" || !navigator.userActivation)
      return;
    var inHandler = JSEvents.canPerformEventHandlerRequests;
    JSEvents.canPerformEventHandlerRequests = function () {
      return navigator.userActivation.isActive || inHandler.apply(JSEvents, arguments);
    };
  });

  // The game opens its window at the size its settings name, while the page shows the canvas
  // over the whole viewport; SDL takes the shown size on a resize of the browser's window. So
  // a size given to the canvas that differs from the shown one is followed by such a resize,
  // and the game draws at the size it is shown, with its own proportions.
  Module.preRun.push(function () {
    var canvas = Module.canvas;
    if (!canvas || typeof MutationObserver === "undefined")
      return;
    new MutationObserver(function () {
      var box = canvas.getBoundingClientRect();
      if (box.width > 0 && (Math.round(box.width) !== canvas.width || Math.round(box.height) !== canvas.height))
        setTimeout(function () { window.dispatchEvent(new UIEvent("resize")); }, 0);
    }).observe(canvas, {attributes: true, attributeFilter: ["width", "height"]});
  });

  // Browsers start sound only after the player has pressed a key or clicked: every audio
  // context the game makes is resumed then, and the hint shows until one plays.
  var Original = window.AudioContext || window.webkitAudioContext;
  var contexts = [];
  function soundState() {
    var playing = contexts.some(function (c) { return c.state === "running"; });
    document.body.classList.toggle("silent", contexts.length > 0 && !playing);
  }
  if (Original) {
    var Tracked = function (options) {
      var context = new Original(options);
      contexts.push(context);
      context.addEventListener("statechange", soundState);
      soundState();
      return context;
    };
    Tracked.prototype = Original.prototype;
    window.AudioContext = Tracked;
    if (window.webkitAudioContext)
      window.webkitAudioContext = Tracked;
  }
  function wake() {
    contexts.forEach(function (c) {
      if (c.state !== "running" && c.state !== "closed")
        c.resume().then(soundState, soundState);
    });
  }
  ["keydown", "mousedown", "touchstart"].forEach(function (name) {
    window.addEventListener(name, wake, true);
  });
})();
