// How long the page's LZMA decoder takes on the site's coded files, fed in 64 KB
// chunks as a download comes: the first run (as a page's worker sees it, cold) and
// the median of the next ones.
//   node bench/web_decode.mjs SITE_DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const siteDir = process.argv[2];
if (!siteDir) { console.error('usage: node bench/web_decode.mjs SITE_DIR'); process.exit(2); }
const source = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '../platform/web/lz_decode.js'), 'utf8');
const files = JSON.parse(fs.readFileSync(path.join(siteDir, 'build.json'), 'utf8')).files;

console.log('| LZMA decode, node | first run ms | median of 9 ms |\n|---|---|---|');
for (const name of ['stackway.wasm', 'stackway.data']) {
  const coded = new Uint8Array(fs.readFileSync(path.join(siteDir, files[name])));
  // A fresh copy of the decoder a file, so the first run is a cold one.
  const lzDecoder = new Function(source + '; return lzDecoder;')();
  const times = [];
  for (let run = 0; run < 10; ++run) {
    const start = performance.now();
    const feed = lzDecoder(() => {});
    for (let i = 0; i < coded.length; i += 65536) feed(coded.subarray(i, i + 65536));
    feed(null);
    times.push(performance.now() - start);
  }
  const rest = times.slice(1).sort((a, b) => a - b);
  console.log(`| ${name} | ${times[0].toFixed(1)} | ${rest[4].toFixed(1)} |`);
}
