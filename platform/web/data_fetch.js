// The wasm and the asset archive (scripts/pack_web_assets.py) come LZMA-coded
// (scripts/lz_pack.py), about a fifth smaller than gzip. Both downloads start at
// once and are decoded as they arrive, in a worker made from lz_decode.js's own
// source, so the main thread never decodes; the wasm compiles as its bytes come
// out of the decoder. main waits for the archive. The page's locateFile gives each
// file its content-named file.
(function() {
  var locate = function(name) {
    return Module['locateFile'] ? Module['locateFile'](name, '') : name;
  };
  // The worker's side; also run on the main thread where no worker can be made.
  var serve = function(decoder, post) {
    var feed = decoder(post), failed = false;
    return function(chunk) {
      if (failed) return;
      try {
        feed(chunk);
        if (!chunk) post(0);
      } catch (e) {
        failed = true;
        post(String(e.message));
      }
    };
  };
  // What went wrong with each file, as said to the player: a stream's own error may
  // reach its reader only as a browser's generic one.
  var errors = {};
  var failure = function(name, e) {
    return errors[name] || name + ': ' + e.message;
  };
  // A stream of NAME's decoded bytes.
  var decoded = function(name) {
    var out, worker, send;
    var stream = new ReadableStream({
      start: function(c) {
        out = c;
      }
    });
    var fail = function(message) {
      if (worker) worker.terminate();
      errors[name] = errors[name] || name + ': ' + message;
      out.error(new Error(errors[name]));
    };
    var got = function(m) {
      if (typeof m == 'string') return fail(m);
      if (m) return out.enqueue(m);
      if (worker) worker.terminate();
      out.close();
    };
    try {
      var source = '(' + serve + ')(' + lzDecoder + ',function(m){postMessage(m,m.buffer?[m.buffer]:[])});';
      worker = new Worker(URL.createObjectURL(new Blob([
        'var s=' + source + 'onmessage=function(e){s(e.data)}'
      ], {type: 'text/javascript'})));
      worker.onmessage = function(e) {
        got(e.data);
      };
      worker.onerror = function(e) {
        fail(e.message);
      };
      send = function(chunk) {
        worker.postMessage(chunk, chunk ? [chunk.buffer] : []);
      };
    } catch (e) {
      worker = null;
      send = serve(lzDecoder, got);
    }
    var file = locate(name);
    fetch(file).then(function(r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      var reader = r.body.getReader();
      var pump = function() {
        return reader.read().then(function(c) {
          send(c.done ? null : c.value);
          if (!c.done) return pump();
        });
      };
      return pump();
    }).catch(function(e) {
      fail(e.message);
    });
    return stream;
  };

  var wasm = decoded('stackway.wasm');
  var data = new Response(decoded('stackway.data')).arrayBuffer();
  Module['instantiateWasm'] = function(imports, done) {
    var compiled = WebAssembly.instantiateStreaming ?
        WebAssembly.instantiateStreaming(new Response(wasm, {headers: {'Content-Type': 'application/wasm'}}), imports) :
        new Response(wasm).arrayBuffer().then(function(b) {
          return WebAssembly.instantiate(b, imports);
        });
    compiled.then(function(r) {
      done(r.instance, r.module);
    }, function(e) {
      abort(failure('stackway.wasm', e));
    });
    return {};
  };
  // The page may hold main back for a start-up of its own (Module.stackwayReady, a promise).
  var ready = Promise.resolve(Module['stackwayReady']);
  Module['preRun'] = [].concat(Module['preRun'] || [], function() {
    addRunDependency('stackway.data');
    Promise.all([data, ready]).then(function(done) {
      Module.stackwayData = new Uint8Array(done[0]);
      removeRunDependency('stackway.data');
    }, function(e) {
      abort(failure('stackway.data', e));
    });
  });
})();
