#!/usr/bin/env python3
"""Serves the web game's site, sending the precompressed file beside each one
(NAME.br, then NAME.gz) to a browser that accepts it, with the original's type
and the matching Content-Encoding. The build writes those files; a file
without them is sent as it is. Files named by their content (stackway.<hash>.js)
may be kept by the browser for a year; the page, the worker and the rest are
asked again each time, and a copy the browser has is answered with 304.

    scripts/serve_site.py DIR [--port N] [--bind ADDRESS]
"""
import argparse
import errno
import functools
import http.server
import os
import re
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".json": "application/json", ".webmanifest": "application/manifest+json"}


HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")
FOR_GOOD = "public, max-age=31536000, immutable"


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        if getattr(self, "cache_control", None):
            self.send_header("Cache-Control", self.cache_control)
        super().end_headers()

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
        if not os.path.isfile(path):
            return super().send_head()
        self.cache_control = FOR_GOOD if HASHED.search(path) else "no-cache"
        sent, encoding = path, None
        accepted = self.accepted()
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                sent, encoding = path + suffix, name
                break
        f = open(sent, "rb")
        try:
            st = os.fstat(f.fileno())
            etag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, "-" + encoding if encoding else "")
            if etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
                f.close()
                self.send_response(304)
                self.send_header("ETag", etag)
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return None
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", self.date_time_string(int(st.st_mtime)))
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
    try:
        server = http.server.ThreadingHTTPServer((a.bind, a.port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(f"serve_site: port {a.port} on {a.bind} is taken (another server?); choose another with --port N",
                  file=sys.stderr)
        else:
            print(f"serve_site: cannot serve on {a.bind}:{a.port}: {e.strerror}", file=sys.stderr)
        return 2
    print(f"Serving http://{a.bind}:{a.port}/ (Ctrl-C to stop)", file=sys.stderr, flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
