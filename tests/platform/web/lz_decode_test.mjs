// The page's LZMA decoder against scripts/lz_pack.py: round trips on real files,
// agreement with Python's own decoder across coder settings, and broken files.
//   node --test tests/platform/web/lz_decode_test.mjs
//   STACKWAY_LZ_FILES="a.wasm b.data"  round-trip these too (the e2e run passes the built ones)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const lzDecoder = new Function(fs.readFileSync(path.join(root, 'platform/web/lz_decode.js'), 'utf8') +
                               '; return lzDecoder;')();
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lz-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

// Python's side: encode with the site's settings for NAME's kind (or the ones given), or decode.
let count = 0;
const python = (mode, bytes, name = 'x.bin', settings = []) => {
  const input = path.join(tmp, `${++count}-${name}`), output = input + '.out';
  fs.writeFileSync(input, bytes);
  execFileSync('python3', [path.join(root, 'scripts/lz_pack.py'), mode, input, output, ...settings], { stdio: 'pipe' });
  return new Uint8Array(fs.readFileSync(output));
};
const encode = (bytes, name, settings) => python('encode', bytes, name, settings);

// Fed as a download comes: in chunks of CHUNK bytes, then the end.
const decode = (coded, chunk = 1 << 30) => {
  const pieces = [];
  const feed = lzDecoder(piece => pieces.push(piece));
  for (let i = 0; i < coded.length; i += chunk) feed(coded.slice(i, i + chunk));
  feed(null);
  return new Uint8Array(Buffer.concat(pieces));
};

const real = [path.join(root, 'assets/Levels/Level72.json'), path.join(root, 'assets/Sounds/Theme.json'),
              ...(process.env.STACKWAY_LZ_FILES || '').split(/\s+/).filter(Boolean)];
const sample = new Uint8Array(fs.readFileSync(real[0]));

test('real files round-trip, whole and in small chunks', () => {
  for (const file of real) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const coded = encode(bytes, path.basename(file));
    for (const chunk of [1 << 30, 4093, 7]) assert.deepEqual(decode(coded, chunk), bytes, `${file} in chunks of ${chunk}`);
  }
  for (const bytes of [new Uint8Array(0), new Uint8Array([42]), new Uint8Array(70000)])
    assert.deepEqual(decode(encode(bytes)), bytes, `${bytes.length} bytes`);
});

test('agrees with Python\'s decoder across coder settings', () => {
  const cases = [
    ['--lc', '0', '--lp', '0', '--pb', '0'],
    ['--lc', '4', '--lp', '0', '--pb', '0'],
    ['--lc', '0', '--lp', '4', '--pb', '4'],
    ['--lc', '1', '--lp', '3', '--pb', '1'],
    ['--lc', '3', '--lp', '0', '--pb', '2', '--nice', '8', '--dict', '4096'],
  ];
  // Long repeats far apart, so the long distances and lengths are taken too.
  const far = new Uint8Array(300000);
  for (let i = 0; i < far.length; ++i) far[i] = i < 150000 ? (i * 2654435761) >>> 27 : far[i - 149999];
  for (const bytes of [sample, far]) {
    for (const settings of cases) {
      const coded = encode(bytes, 'x.bin', settings);
      assert.deepEqual(python('decode', coded), bytes);
      assert.deepEqual(decode(coded), bytes, settings.join(' '));
    }
  }
});

test('broken files are errors, here and in Python\'s decoder', () => {
  const good = encode(sample);
  const edit = (f) => { const b = good.slice(); f(b); return b; };
  const le32 = (b, at, v) => { b[at] = v; b[at + 1] = v >>> 8; b[at + 2] = v >>> 16; b[at + 3] = v >>> 24; };
  const size = sample.length;
  const cases = [
    ['empty', new Uint8Array(0), /truncated header/],
    ['the header alone', good.slice(0, 9), /truncated header/],
    ['cut in half', good.slice(0, good.length >> 1), /truncated/],
    ['its last byte cut', good.slice(0, -1), /truncated/],
    ['a bad properties byte', edit(b => { b[0] = 225; }), /bad properties byte 225/],
    ['a stream that does not start with 0', edit(b => { b[9] = 1; }), /corrupt stream start/],
    ['a size one too large', edit(b => le32(b, 1, size + 1)), /ends after/],
    ['a size one too small', edit(b => le32(b, 1, size - 1)), /longer than its/],
    ['a wrong CRC', edit(b => { b[5] ^= 1; }), /CRC mismatch/],
    ['a flipped byte midway', edit(b => { b[good.length >> 1] ^= 0x10; }), /corrupt|CRC mismatch|longer than|ends after|truncated/],
  ];
  for (const [what, coded, message] of cases) {
    assert.throws(() => decode(coded), message, what);
    assert.throws(() => decode(coded, 5), message, `${what}, in chunks`);
    assert.throws(() => python('decode', coded), undefined, `${what}: Python took it`);
  }
});
