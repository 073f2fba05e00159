#!/usr/bin/env python3
"""Copies the assets folder for the web package with every JSON file written
compactly (same values, same key order, no indentation): the browser downloads
the package, the layout is for authors.

    scripts/pack_web_assets.py SRC DST STAMP
"""
import json
import os
import shutil
import sys


def main():
    if sys.argv[1:2] in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 4:
        print("usage: pack_web_assets.py SRC DST STAMP", file=sys.stderr)
        return 2
    src, dst, stamp = sys.argv[1:]
    if os.path.isdir(dst):
        shutil.rmtree(dst)
    for root, _, files in os.walk(src):
        out = os.path.join(dst, os.path.relpath(root, src))
        os.makedirs(out, exist_ok=True)
        for name in sorted(files):
            path = os.path.join(root, name)
            target = os.path.join(out, name)
            if not name.endswith(".json"):
                shutil.copyfile(path, target)
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            try:
                value = json.loads(text)
            except ValueError as e:
                print(f"pack_web_assets: {path}: not valid JSON ({e})", file=sys.stderr)
                return 1
            with open(target, "w", encoding="utf-8") as f:
                f.write(json.dumps(value, separators=(",", ":"), ensure_ascii=False))
    with open(stamp, "w") as f:
        f.write("packed\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
