// The assets come as one archive (scripts/pack_web_assets.py), fetched while the
// wasm downloads and compiles; main waits for it. The page's locateFile gives the
// archive its content-named file.
(function() {
  var name = Module['locateFile'] ? Module['locateFile']('stackway.data', '') : 'stackway.data';
  var data = fetch(name).then(function(r) {
    if (!r.ok) throw new Error(name + ': HTTP ' + r.status);
    return r.arrayBuffer();
  });
  Module['preRun'] = [].concat(Module['preRun'] || [], function() {
    addRunDependency('stackway.data');
    data.then(function(buffer) {
      Module.stackwayData = new Uint8Array(buffer);
      removeRunDependency('stackway.data');
    }, function(e) {
      abort('stackway.data: ' + e.message);
    });
  });
})();
