#!/usr/bin/env python3
"""Packs the web game's files into one archive, fetched by the page and read in
memory (the web build has no file system). The assets folder goes under /assets,
every JSON file written compactly (same values, same key order, no indentation):
the browser downloads the archive, the layout is for authors. Every PNG file is
stored decoded, under its own name (png_pixels.py). Each NAME=FILE adds
FILE under the absolute path NAME.

    scripts/pack_web_assets.py SRC OUT [NAME=FILE ...]

The archive (little-endian): "SWPK", u32 count, then per file u32 path length,
the path, u32 offset, u32 size (from the archive's start); then the bytes.
"""
import json
import os
import struct
import sys

import png_pixels


def main():
    if sys.argv[1:2] in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) < 3:
        print("usage: pack_web_assets.py SRC OUT [NAME=FILE ...]", file=sys.stderr)
        return 2
    src, out = sys.argv[1:3]
    files = []
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            files.append(("/assets/" + os.path.relpath(path, src).replace(os.sep, "/"), path))
    for extra in sys.argv[3:]:
        name, sep, path = extra.partition("=")
        if not sep or not name.startswith("/"):
            print(f"pack_web_assets: \"{extra}\": want NAME=FILE with an absolute NAME", file=sys.stderr)
            return 2
        files.append((name, path))
    blobs = []
    for name, path in files:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            print(f"pack_web_assets: {path}: cannot read ({e.strerror})", file=sys.stderr)
            return 1
        if path.endswith(".json"):
            try:
                value = json.loads(data.decode("utf-8"))
            except ValueError as e:
                print(f"pack_web_assets: {path}: not valid JSON ({e})", file=sys.stderr)
                return 1
            data = json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
        elif path.endswith(".png"):
            try:
                data = png_pixels.packed(data)
            except ValueError as e:
                print(f"pack_web_assets: {path}: {e}", file=sys.stderr)
                return 1
        blobs.append((name.encode("utf-8"), data))
    header = 8 + sum(12 + len(n) for n, _ in blobs)
    table, offset = [b"SWPK", struct.pack("<I", len(blobs))], header
    for name, data in blobs:
        table.append(struct.pack("<I", len(name)) + name + struct.pack("<II", offset, len(data)))
        offset += len(data)
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"".join(table))
        for _, data in blobs:
            f.write(data)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
