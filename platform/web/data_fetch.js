// The assets come as one archive (scripts/pack_web_assets.py), fetched while the
// wasm downloads and compiles; main waits for it. The page's locateFile gives the
// archive its content-named file.
(function() {
  var name = Module['locateFile'] ? Module['locateFile']('stackway.data', '') : 'stackway.data';
  var data = fetch(name).then(function(r) {
    if (!r.ok) throw new Error(name + ': HTTP ' + r.status);
    return r.arrayBuffer();
  });
  // The page may hold main back for a start-up of its own (Module.stackwayReady, a promise).
  var ready = Promise.resolve(Module['stackwayReady']);
  Module['preRun'] = [].concat(Module['preRun'] || [], function() {
    addRunDependency('stackway.data');
    Promise.all([data, ready]).then(function(done) {
      Module.stackwayData = new Uint8Array(done[0]);
      removeRunDependency('stackway.data');
    }, function(e) {
      abort('stackway.data: ' + e.message);
    });
  });
})();
