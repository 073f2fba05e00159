// Browser check of the web game's updates over a poor connection, in Debian's
// headless chromium. The page goes through a proxy of ours that counts what is
// downloaded and can drop a file or the whole connection:
//   1. a first visit downloads each of the build's files once and installs the build for offline play
//   2. a second visit downloads none of the build's files again
//   3. the site is rebuilt with another data file (BUILT2) and the page reloaded while
//      the connection drops every .data: the game starts, whole, as the old build
//   4. offline: the game starts, as the old build, every file from the one build
//   5. online again: the new build installs in the background and the next visit runs it
//   6. a fresh visit whose wasm comes with a byte changed, or whose data file comes cut
//      short: the page says something went wrong and the console names the file
//   node web_update.mjs SERVER_URL SITE_DIR BUILT2_DIR SOURCE_DIR OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';

const [server, siteDir, built2, sourceDir, outDir] = process.argv.slice(2);
if (!outDir) { console.error('usage: node web_update.mjs SERVER_URL SITE_DIR BUILT2_DIR SOURCE_DIR OUT_DIR'); process.exit(2); }
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = () => JSON.parse(fs.readFileSync(path.join(siteDir, 'build.json'), 'utf8'));
const buildOf = () => site().build;

// The connection: 'good', 'drop-data' (a .data download breaks off midway), 'offline',
// or 'damage' (the file ending in `damaged` comes whole but changed by `damage`).
let connection = 'good';
let damaged = '', damage = null;
let downloads = [];
let dropped = 0;
const target = new URL(server);
const proxy = http.createServer((req, res) => {
  if (connection === 'offline') return req.socket.destroy();
  const upstream = http.request({ host: target.hostname, port: target.port, path: req.url, method: req.method, headers: req.headers }, up => {
    if (up.statusCode === 200) downloads.push(new URL(req.url, 'http://x').pathname);
    if (connection === 'damage' && req.url.split('?')[0].endsWith(damaged)) {
      const chunks = [];
      up.on('data', c => chunks.push(c));
      up.on('end', () => {
        const body = damage(Buffer.concat(chunks));
        res.writeHead(up.statusCode, { ...up.headers, 'content-length': body.length });
        res.end(body);
      });
      return;
    }
    res.writeHead(up.statusCode, up.headers);
    if (connection === 'drop-data' && req.url.split('?')[0].endsWith('.data')) {
      // Half of the first chunk: a compressed data file may arrive whole in one chunk.
      ++dropped;
      up.once('data', chunk => { res.write(chunk.subarray(0, chunk.length >> 1)); setTimeout(() => res.socket.destroy(), 50); });
      return;
    }
    up.pipe(res);
  });
  upstream.on('error', () => req.socket.destroy());
  req.pipe(upstream);
});
await new Promise(r => proxy.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${proxy.address().port}/`;

const browser = await launchChromium();
const fail = async (msg) => { console.error('web update: ' + msg); await browser.close(); proxy.close(); process.exit(1); };
const log = `${outDir}/web-update.txt`;
fs.writeFileSync(log, '');

try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  page.on('console', m => fs.appendFileSync(log, m.text() + '\n'));
  page.on('pageerror', e => fs.appendFileSync(log, 'pageerror: ' + e.message + '\n'));
  // A visit: the page loaded and the game's first frame, from the build it names.
  const visit = async (what) => {
    fs.appendFileSync(log, `--- ${what}\n`);
    await page.goto(url + '?data=update&ads=off').catch(async e => fail(`${what}: the page did not load (${e.message})`));
    await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
      .catch(async () => fail(`${what}: no first frame within 60 s; console:\n` + fs.readFileSync(log, 'utf8')));
    return page.evaluate(() => window.stackwayBuild);
  };
  // The builds kept for offline play, and how many files each holds.
  const kept = () => page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) out[name] = (await (await caches.open(name)).keys()).length;
    return out;
  });
  const waitKept = async (what, build) => {
    for (let i = 0; i < 100; ++i) {
      const k = await kept();
      if (Object.keys(k).length === 1 && k['stackway-' + build] > 0) return k;
      await page.waitForTimeout(200);
    }
    await fail(`${what}: the cache never held build ${build} alone: ${JSON.stringify(await kept())}`);
  };

  const v1 = buildOf();
  const b1 = await visit('first visit');
  if (b1 !== v1) await fail(`first visit: the page says build ${b1}, the site ${v1}`);
  await waitKept('first visit', v1);
  // The page itself (a few KB) may come twice: the visit's address had a query, the worker's copy has none.
  const twice = downloads.filter((p, i) => p !== '/' && downloads.indexOf(p) !== i);
  if (twice.length) await fail(`first visit: downloaded twice: ${[...new Set(twice)].join(', ')}`);
  const firstCount = downloads.length;

  downloads = [];
  await visit('second visit');
  const again = downloads.filter(p => /\.[0-9a-f]{12}\./.test(p));
  if (again.length) await fail(`second visit: downloaded again: ${again.join(', ')}`);

  // The new build: another data file, so another build id.
  const v1Files = Object.values(site().files);
  execFileSync('python3', [path.join(root, 'scripts', 'web_site.py'), built2, sourceDir, siteDir]);
  const v2 = buildOf();
  if (v2 === v1) await fail('the rebuilt site has the old build id');
  connection = 'drop-data';
  const b3 = await visit('update with the data dropped');
  if (b3 !== v1) await fail(`update with the data dropped: ran build ${b3}, not the whole old build ${v1}`);
  // The new build's install fails meanwhile; a drop never tried would prove nothing.
  for (let i = 0; i < 50 && !dropped; ++i) await page.waitForTimeout(200);
  if (!dropped) await fail('update with the data dropped: nothing asked for the new data file');
  await page.waitForTimeout(1000);

  connection = 'offline';
  const b4 = await visit('offline');
  if (b4 !== v1) await fail(`offline: ran build ${b4}, not the old build ${v1}`);
  const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map(e => new URL(e.name).pathname)
    .filter(p => /stackway\.[0-9a-f]{12}\./.test(p)));
  const foreign = loaded.filter(p => !v1Files.includes(p.slice(1)));
  if (foreign.length) await fail(`offline: the old build loaded files of the new one: ${foreign.join(', ')}`);

  connection = 'good';
  await visit('online again');
  await waitKept('online again', v2);
  const b5 = await visit('the visit after');
  if (b5 !== v2) await fail(`the visit after the update: ran build ${b5}, not the new ${v2}`);
  if (fs.readFileSync(log, 'utf8').includes('pageerror')) await fail(`the page threw; see ${log}`);

  // Damaged downloads, on a first visit (no worker to serve the good copies).
  connection = 'damage';
  for (const [file, change, says] of [
    ['.wasm', b => { b[b.length >> 1] ^= 0x5a; return b; }, /stackway\.wasm: (corrupt|CRC mismatch|longer than|ends after)/],
    ['.data', b => b.subarray(0, b.length >> 1), /stackway\.data: truncated/],
  ]) {
    [damaged, damage] = [file, change];
    const fresh = await browser.newContext({ viewport: { width: 390, height: 844 } });
    const p = await fresh.newPage();
    const said = [];
    p.on('console', m => said.push(m.text()));
    await p.goto(url);
    await p.waitForFunction(() => document.getElementById('status').textContent.startsWith('Something went wrong'), null,
                            { timeout: 30000 })
      .catch(async () => fail(`a damaged ${file}: the page did not say so; console:\n${said.join('\n')}`));
    if (!said.some(t => says.test(t))) await fail(`a damaged ${file}: no ${says} in the console:\n${said.join('\n')}`);
    await fresh.close();
  }
  console.log(`web update: ok (${firstCount} downloads on the first visit, none of the build's files again; ` +
              `build ${v1} kept through a dropped update and offline, then ${v2}; a damaged wasm and data file named)`);
} finally {
  await browser.close();
  proxy.close();
}
