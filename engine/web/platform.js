// The page's side of the browser platform layer, run before the program (emcc --pre-js):
// the saved game in IndexedDB, the safe-area insets, the loading bar and the game's log.

// The game's log goes to the console line by line, as it goes to the terminal on the desktop.
Module.print = function (line) { console.log(line); };
Module.printErr = function (line) { console.error(line); };

// The settings and the analytics outbox live in /data, an IndexedDB file system. It is loaded
// before main() runs, and written back after every committed transaction (StorageWeb.cpp).
Module.arguments = ['--data-dir', '/data/tiptoe'];

// The canvas is drawn at the device's pixel ratio up to this cap: a phone of DPR 3 would shade
// 2.25 times the pixels of DPR 2 for a picture few can tell apart.
Module.tiptoeMaxPixelRatio = 2;

// The page that hosts the game may preset stored settings before the game's script runs, as
// --pref does on the desktop: window.tiptoeSettings = { 'analytics.endpoint': 'https://...' }.
// Only the page's own scripts can set it; the address cannot.
if (typeof window !== 'undefined' && window.tiptoeSettings && typeof window.tiptoeSettings === 'object') {
  Object.keys(window.tiptoeSettings).forEach(function (key) {
    var value = window.tiptoeSettings[key];
    if (key.indexOf('=') >= 0 || key === '' || (typeof value !== 'string' && typeof value !== 'number')) {
      console.error('tiptoeSettings.' + key + ': expected a key without "=" and a text or a number; left out');
      return;
    }
    Module.arguments.push('--pref', key + '=' + value);
  });
}

// The page's address may ask for the frame statistics (?stats) and another cap (?dpr=1.5).
if (typeof location !== 'undefined') {
  var query = new URLSearchParams(location.search);
  if (query.has('stats')) Module.arguments.push('--stats');
  var cap = parseFloat(query.get('dpr'));
  if (cap >= 1 && cap <= 4) Module.tiptoeMaxPixelRatio = cap;
}

Module.tiptoeStorage = {
  running: false,
  again: false,
  writes: 0,
  failed: false,
  commit: function () {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    var storage = this;
    FS.syncfs(false, function (error) {
      storage.running = false;
      if (error) {
        // Said once: a private window or a full disk refuses every write the same way.
        if (!storage.failed) console.error('storage: cannot save to IndexedDB (' + error + '); progress lasts until the page closes');
        storage.failed = true;
      } else {
        storage.writes++;
      }
      if (storage.again) {
        storage.again = false;
        storage.commit();
      }
    });
  },
  pending: function () { return this.running || this.again; }
};

Module.preRun = (Module.preRun || []).concat([function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tiptoe-storage');
  FS.syncfs(true, function (error) {
    if (error) console.error('storage: cannot load the saved game from IndexedDB (' + error + '); this visit starts afresh');
    removeRunDependency('tiptoe-storage');
  });
}]);

// The screen's safe area (notch, home bar) in CSS pixels, as CSS env(safe-area-inset-*)
// gives it: left, right, top, bottom. Measured on an invisible element, again at every resize.
(function () {
  if (typeof document === 'undefined') return;
  var insets = [0, 0, 0, 0];
  var probe = null;
  function measure() {
    if (!probe) {
      probe = document.createElement('div');
      probe.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;pointer-events:none;' +
        'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
      document.body.appendChild(probe);
    }
    var style = getComputedStyle(probe);
    insets = [style.paddingLeft, style.paddingRight, style.paddingTop, style.paddingBottom].map(function (v) {
      return parseFloat(v) || 0;
    });
  }
  window.addEventListener('resize', measure);
  Module.tiptoeSafeArea = function (side) {
    if (!probe) measure();
    return insets[side];
  };
})();

// Drawing-buffer pixels per CSS pixel of the canvas.
Module.tiptoeCanvasRatio = function () {
  var canvas = Module.canvas;
  return canvas && canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
};

// A vibration of `ms` milliseconds where the browser has the Vibration API: 1 when it ran.
Module.tiptoeVibrate = function (ms) {
  try {
    return typeof navigator.vibrate === 'function' && navigator.vibrate(ms) ? 1 : 0;
  } catch (e) {
    return 0;
  }
};
