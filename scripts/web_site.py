#!/usr/bin/env python3
"""Writes the web game's site from the compiler's output and the page's sources.

    scripts/web_site.py BUILT_DIR SOURCE_DIR SITE_DIR

BUILT_DIR holds stackway.js, stackway.wasm and stackway.data; SOURCE_DIR the
page (shell.html), the worker (sw.js), the manifest and the icons. The three
built files are named by their content (stackway.<hash>.js), so a browser may
keep them for good; the page and the worker name them and carry the build's id,
which hashes everything. The wasm and the data file are LZMA-coded
(scripts/lz_pack.py) for the page to decode. Files of older builds are removed, and
the rest get Brotli and gzip copies beside them (NAME.br, NAME.gz) for
scripts/serve_site.py.
Only what changed is written, and the page and the worker last: a server
reading the folder meanwhile never names a file that is not there yet.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

import lz_pack

BUILT = ("stackway.js", "stackway.wasm", "stackway.data")
STATIC = ("manifest.webmanifest", "icon.svg", "icon-192.png", "icon-512.png", "icon-maskable-512.png",
          "apple-touch-icon.png")
# Served as the page decodes them.
CODED = ("stackway.wasm", "stackway.data")
# Compressing an image, or a coded file, again gains nothing.
PACKED = (".js", ".html", ".webmanifest", ".svg")


def digest(data):
    return hashlib.sha256(data).hexdigest()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_if_changed(path, data):
    """Writes atomically; False when the file already held exactly this."""
    if os.path.isfile(path) and read(path) == data:
        return False
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


def pack(path, brotli):
    data = read(path)
    write_if_changed(path + ".gz", gzip.compress(data, 9, mtime=0))
    if brotli:
        subprocess.run([brotli, "-q", "11", "-f", "-o", path + ".br", path], check=True)


def fill(template, values, where):
    for key, value in values.items():
        if key not in template:
            raise SystemExit(f"web_site: {where}: no {key} to fill in")
        template = template.replace(key, value)
    return template


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    built, source, site = argv[1:]
    for name in BUILT:
        if not os.path.isfile(os.path.join(built, name)):
            print(f"web_site: {built}/{name}: no such file (link the web game first)", file=sys.stderr)
            return 2
    for name in STATIC + ("shell.html", "sw.js"):
        if not os.path.isfile(os.path.join(source, name)):
            print(f"web_site: {source}/{name}: no such file", file=sys.stderr)
            return 2
    os.makedirs(site, exist_ok=True)
    brotli = shutil.which("brotli")

    names = {}
    contents = {}
    whole = hashlib.sha256()
    for name in BUILT:
        data = read(os.path.join(built, name))
        if name in CODED:
            data = lz_pack.encode_for(name, data)
        contents[name] = data
        stem, ext = os.path.splitext(name)
        names[name] = f"{stem}.{digest(data)[:12]}{ext}"
        whole.update(names[name].encode())
    written = set()
    for name in BUILT:
        target = os.path.join(site, names[name])
        packed = os.path.splitext(name)[1] in PACKED
        if write_if_changed(target, contents[name]) or (packed and not os.path.isfile(target + ".gz")):
            written.add(target)
    for name in STATIC:
        data = read(os.path.join(source, name))
        whole.update(name.encode() + b"\0" + data)
        if write_if_changed(os.path.join(site, name), data):
            written.add(os.path.join(site, name))
    shell = read(os.path.join(source, "shell.html")).decode()
    worker = read(os.path.join(source, "sw.js")).decode()
    whole.update(shell.encode() + worker.encode())
    build = whole.hexdigest()[:16]

    page = fill(shell, {"@BUILD@": build, "@SCRIPT@": names["stackway.js"],
                        "@FILES@": json.dumps({k: v for k, v in names.items() if k != "stackway.js"})}, "shell.html")
    precache = ["./"] + [names[n] for n in BUILT] + list(STATIC)
    worker = fill(worker, {"@BUILD@": build, "@PRECACHE@": json.dumps(precache)}, "sw.js")
    for path in written:
        if os.path.splitext(path)[1] in PACKED:
            pack(path, brotli)
    # The worker and the page last, each with its copies before it.
    for name, text in (("sw.js", worker), ("index.html", page)):
        path = os.path.join(site, name)
        if os.path.isfile(path) and read(path) == text.encode():
            continue
        write_if_changed(path + ".new", text.encode())
        pack(path + ".new", brotli)
        for suffix in (".gz", ".br"):
            if os.path.isfile(path + ".new" + suffix):
                os.replace(path + ".new" + suffix, path + suffix)
        os.replace(path + ".new", path)

    keep = set(names.values()) | set(STATIC) | {"sw.js", "index.html", "build.json"}
    for entry in os.listdir(site):
        base = entry[:-3] if entry.endswith((".br", ".gz")) else entry
        if base not in keep and os.path.isfile(os.path.join(site, entry)):
            os.remove(os.path.join(site, entry))
    with open(os.path.join(site, "build.json"), "w") as f:
        json.dump({"build": build, "files": names}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
