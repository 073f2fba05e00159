#!/usr/bin/env python3
"""Serves the web game's site, sending the precompressed file beside each one
(NAME.br, then NAME.gz) to a browser that accepts it, with the original's type
and the matching Content-Encoding. The build writes those files; a file
without them is sent as it is.

    scripts/serve_site.py DIR [--port N] [--bind ADDRESS]
"""
import argparse
import functools
import http.server
import os
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".json": "application/json", ".webmanifest": "application/manifest+json"}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

    def accepted(self):
        header = self.headers.get("Accept-Encoding", "")
        names = set()
        for part in header.split(","):
            name, _, params = part.strip().partition(";")
            weight = 1.0
            key, _, value = params.strip().partition("=")
            if key.strip() == "q":
                try:
                    weight = float(value)
                except ValueError:
                    weight = 0.0
            if weight > 0:
                names.add(name.strip().lower())
        return names

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            accepted = self.accepted()
            for encoding, suffix in ENCODINGS:
                packed = path + suffix
                if encoding in accepted and os.path.isfile(packed):
                    return self.send_packed(packed, encoding, self.guess_type(path))
        return super().send_head()

    def send_packed(self, packed, encoding, ctype):
        f = open(packed, "rb")
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(size))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise


def main():
    ap = argparse.ArgumentParser(description="Serve the web game's site with its precompressed files.")
    ap.add_argument("directory")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--bind", default="127.0.0.1")
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.directory, "index.html")):
        print(f"serve_site: {a.directory}/index.html: no such file (build the web game first)", file=sys.stderr)
        return 2
    handler = functools.partial(SiteHandler, directory=a.directory)
    with http.server.ThreadingHTTPServer((a.bind, a.port), handler) as server:
        server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
