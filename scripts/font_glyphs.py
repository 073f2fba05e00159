#!/usr/bin/env python3
"""The characters the web atlas inks: every string in the assets (templates,
shop catalogue, levels), every string literal of the game's code (the texts it
sets: labels, captions, messages) and the digits. Written only when it changes,
so an edit that adds no character rebakes nothing.
  scripts/font_glyphs.py ASSETS GAME_SRC OUT"""
import json
import os
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def strings(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, dict):
        for v in value.values():
            strings(v, out)
    elif isinstance(value, list):
        for v in value:
            strings(v, out)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: scripts/font_glyphs.py ASSETS GAME_SRC OUT")
    assets, src, out = sys.argv[1:]
    chars = set("0123456789?")
    for root, _, files in os.walk(assets):
        for f in files:
            if f.endswith(".json"):
                path = os.path.join(root, f)
                try:
                    with open(path, encoding="utf-8") as fh:
                        strings(json.load(fh), chars)
                except (OSError, ValueError) as e:
                    sys.exit(f"scripts/font_glyphs.py: {path}: {e}")
    for root, _, files in os.walk(src):
        for f in files:
            if f.endswith((".cpp", ".h")):
                with open(os.path.join(root, f), encoding="utf-8") as fh:
                    for m in LITERAL.finditer(fh.read()):
                        chars.update(m.group(1))
    text = "".join(sorted(c for c in chars if " " <= c <= "~")) + "\n"
    try:
        with open(out, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "w", encoding="utf-8") as fh:
        fh.write(text)


if __name__ == "__main__":
    main()
