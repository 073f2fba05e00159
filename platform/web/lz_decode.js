// Decodes a file that scripts/lz_pack.py coded, as its bytes come in: its header (the
// LZMA properties byte, the decoded size and its CRC-32), then a raw LZMA1 stream with
// its end marker. lzDecoder(emit) returns feed: call it with each chunk of the file in
// order, then with null at its end; emit gets each newly decoded span, a copy. feed
// throws an Error saying what is wrong with a truncated or corrupt file. It reads
// nothing outside itself: data_fetch.js runs its source in a worker as it is.
function lzDecoder(emit) {
  var src = new Uint8Array(0), n = 0, at = 0, last = false, done = false, size = -1, crc, sent = 0;
  var out, pos = 0, longer, lc, lp, pb, p, range = -1 >>> 0, code = 0;
  // The probabilities, one array: the per-state flags, then the distance, length and literal models.
  var MATCH = 0, REP = 192, REPG0 = 204, REPG1 = 216, REPG2 = 228, REP0LONG = 240, SLOT = 432, SHORTDIST = 688,
      ALIGN = 803, LEN = 819, REPLEN = 1333, LIT = 1847;
  var next = function() {
    if (at >= n) throw new Error('truncated');
    return src[at++];
  };
  var bit = function(i) {
    var bound = (range >>> 11) * p[i], b;
    if (code < bound) {
      range = bound;
      p[i] += 2048 - p[i] >> 5;
      b = 0;
    } else {
      range -= bound;
      code -= bound;
      p[i] -= p[i] >> 5;
      b = 1;
    }
    if (range < 16777216) {
      range = range * 256 >>> 0;
      code = (code * 256 | next()) >>> 0;
    }
    return b;
  };
  var tree = function(base, bits) {
    var m = 1;
    while (m < 1 << bits) m = m << 1 | bit(base + m);
    return m - (1 << bits);
  };
  var reverse = function(base, bits) {
    for (var m = 1, s = 0, i = 0; i < bits; ++i) {
      var b = bit(base + m);
      m = m << 1 | b;
      s |= b << i;
    }
    return s;
  };
  var length = function(base, posState) {
    if (!bit(base)) return tree(base + 2 + (posState << 3), 3);
    if (!bit(base + 1)) return 8 + tree(base + 130 + (posState << 3), 3);
    return 16 + tree(base + 258, 8);
  };

  var state = 0, rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0, pbMask, lpMask;
  return function(chunk) {
    if (chunk) {
      var rest = src.subarray(at);
      src = new Uint8Array(rest.length + chunk.length);
      src.set(rest);
      src.set(chunk, rest.length);
      n = src.length;
      at = 0;
    } else {
      last = true;
    }
    if (size < 0) {
      if (n < 14) {
        if (last) throw new Error('truncated header');
        return;
      }
      var props = src[0];
      size = (src[1] | src[2] << 8 | src[3] << 16 | src[4] << 24) >>> 0;
      crc = (src[5] | src[6] << 8 | src[7] << 16 | src[8] << 24) >>> 0;
      if (props >= 225) throw new Error('bad properties byte ' + props);
      lc = props % 9;
      lp = (props / 9 | 0) % 5;
      pb = props / 45 | 0;
      pbMask = (1 << pb) - 1;
      lpMask = (1 << lp) - 1;
      out = new Uint8Array(size);
      longer = 'longer than its ' + size + ' bytes';
      p = new Uint16Array(LIT + (0x300 << lc + lp)).fill(1024);
      if (src[9]) throw new Error('corrupt stream start');
      for (at = 10; at < 14;) code = (code << 8 | src[at++]) >>> 0;
    }
    // A symbol takes well under 64 bytes of input: short of that, wait for the next chunk.
    while (!done && (last || n - at >= 64)) {
      var posState = pos & pbMask;
      if (!bit(MATCH + (state << 4) + posState)) {
        if (pos === size) throw new Error(longer);
        var base = LIT + 0x300 * (((pos & lpMask) << lc) + ((pos ? out[pos - 1] : 0) >> 8 - lc)), sym = 1;
        if (state >= 7) {
          // After a match the byte at the last distance predicts this one, until they differ.
          for (var match = out[pos - rep0 - 1]; sym < 256;) {
            var mb = match >> 7 & 1;
            match <<= 1;
            var b = bit(base + ((1 + mb) << 8) + sym);
            sym = sym << 1 | b;
            if (mb !== b) break;
          }
        }
        while (sym < 256) sym = sym << 1 | bit(base + sym);
        out[pos++] = sym;
        state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
        continue;
      }
      var len;
      if (!bit(REP + state)) {
        rep3 = rep2;
        rep2 = rep1;
        rep1 = rep0;
        len = length(LEN, posState);
        state = state < 7 ? 7 : 10;
        var slot = tree(SLOT + ((len < 3 ? len : 3) << 6), 6);
        if (slot < 4) {
          rep0 = slot;
        } else {
          var direct = (slot >> 1) - 1;
          rep0 = (2 | slot & 1) * (1 << direct);
          if (slot < 14) {
            rep0 += reverse(SHORTDIST + rep0 - slot, direct);
          } else {
            for (var d = 0; d < direct - 4; ++d) {
              range >>>= 1;
              var one = code >= range;
              if (one) code -= range;
              rep0 += one * (1 << direct - 1 - d);
              if (range < 16777216) {
                range = range * 256 >>> 0;
                code = (code * 256 | next()) >>> 0;
              }
            }
            rep0 += reverse(ALIGN, 4);
          }
          if (rep0 === 0xffffffff) {
            if (pos !== size) throw new Error('ends after ' + pos + ' of its ' + size + ' bytes');
            done = true;
            break;
          }
        }
      } else {
        if (!bit(REPG0 + state)) {
          if (!bit(REP0LONG + (state << 4) + posState)) {
            if (!pos) throw new Error('corrupt');
            if (pos === size) throw new Error(longer);
            state = state < 7 ? 9 : 11;
            out[pos] = out[pos - rep0 - 1];
            ++pos;
            continue;
          }
        } else {
          var dist;
          if (!bit(REPG1 + state)) {
            dist = rep1;
          } else {
            if (!bit(REPG2 + state)) {
              dist = rep2;
            } else {
              dist = rep3;
              rep3 = rep2;
            }
            rep2 = rep1;
          }
          rep1 = rep0;
          rep0 = dist;
        }
        len = length(REPLEN, posState);
        state = state < 7 ? 8 : 11;
      }
      len += 2;
      if (rep0 >= pos) throw new Error('corrupt');
      if (len > size - pos) throw new Error(longer);
      for (; len; --len, ++pos) out[pos] = out[pos - rep0 - 1];
        }
    if (pos > sent) emit(out.slice(sent, pos));
    sent = pos;
    if (!last) return;
    for (var table = [], k = 0; k < 256; ++k) {
      for (var c = k, j = 0; j < 8; ++j) c = c & 1 ? 0xedb88320 ^ c >>> 1 : c >>> 1;
      table[k] = c;
    }
    for (var sum = -1, q = 0; q < size; ++q) sum = table[(sum ^ out[q]) & 255] ^ sum >>> 8;
    if ((sum ^ -1) >>> 0 !== crc) throw new Error('CRC mismatch');
  };
}
