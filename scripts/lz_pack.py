#!/usr/bin/env python3
"""LZMA-codes the web game's big files for the page to decode itself (lz_decode.js).

    scripts/lz_pack.py encode|decode IN OUT [--lc N --lp N --pb N --nice N --dict N]

A coded file is a header of our own, then a raw LZMA1 stream ending in its end marker:
  byte 0       lc + 9 * (lp + 5 * pb), as in LZMA's own properties byte
  bytes 1-4    the decoded size, little-endian
  bytes 5-8    the CRC-32 of the decoded bytes, little-endian
The page checks both, so a truncated or corrupt download is an error, never a game
started on garbage. decode is Python's own decoder, a cross-check for the page's.
"""
import argparse
import lzma
import struct
import sys
import zlib

HEADER = struct.Struct("<BII")
# The smallest of a sweep over the built files: both are byte streams with no fixed
# stride (pb=0, lp=0); the wasm's opcodes follow their previous byte closely.
SETTINGS = {
    ".wasm": dict(lc=4, lp=0, pb=0, nice=273),
    ".data": dict(lc=2, lp=0, pb=0, nice=128),
}
DEFAULT = dict(lc=3, lp=0, pb=2)


class Bad(Exception):
    pass


def encode(data, lc=3, lp=0, pb=2, nice=273, dict_size=1 << 22):
    props = lc + 9 * (lp + 5 * pb)
    # The dictionary need hold no more than the file.
    dict_size = max(4096, min(dict_size, 1 << max(12, (len(data) - 1).bit_length())))
    filt = {"id": lzma.FILTER_LZMA1, "preset": 9 | lzma.PRESET_EXTREME, "lc": lc, "lp": lp, "pb": pb,
            "nice_len": nice, "dict_size": dict_size, "mf": lzma.MF_BT4, "depth": 0}
    body = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[filt])
    return HEADER.pack(props, len(data), zlib.crc32(data)) + body


def encode_for(name, data):
    for ext, settings in SETTINGS.items():
        if name.endswith(ext):
            return encode(data, **settings)
    return encode(data, **DEFAULT)


def decode(coded):
    if len(coded) < HEADER.size:
        raise Bad("shorter than its header")
    props, size, crc = HEADER.unpack_from(coded)
    if props >= 9 * 5 * 5:
        raise Bad(f"bad properties byte {props}")
    lc, lp, pb = props % 9, props // 9 % 5, props // 45
    filt = {"id": lzma.FILTER_LZMA1, "lc": lc, "lp": lp, "pb": pb, "dict_size": 1 << 30}
    decoder = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[filt])
    try:
        data = decoder.decompress(coded[HEADER.size:])
    except lzma.LZMAError as e:
        raise Bad(str(e))
    if not decoder.eof:
        raise Bad("truncated")
    if len(data) != size:
        raise Bad(f"decoded {len(data)} bytes, the header says {size}")
    if zlib.crc32(data) != crc:
        raise Bad("CRC mismatch")
    return data


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    ap.add_argument("mode", choices=("encode", "decode"))
    ap.add_argument("input")
    ap.add_argument("output")
    for name in ("lc", "lp", "pb", "nice", "dict"):
        ap.add_argument("--" + name, type=int)
    args = ap.parse_args(argv[1:])
    with open(args.input, "rb") as f:
        data = f.read()
    if args.mode == "encode":
        given = {k: v for k, v in (("lc", args.lc), ("lp", args.lp), ("pb", args.pb), ("nice", args.nice),
                                   ("dict_size", args.dict)) if v is not None}
        out = encode(data, **given) if given else encode_for(args.input, data)
    else:
        try:
            out = decode(data)
        except Bad as e:
            print(f"lz_pack: {args.input}: {e}", file=sys.stderr)
            return 1
    with open(args.output, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
