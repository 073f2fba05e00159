#!/usr/bin/env python3
"""The characters the web atlas inks: what the game can put on screen.
  - the texts of every Text and TextMesh in the assets (scenes, templates,
    panels, levels) and the names of sprites (the gift panel says "Ninja skin");
  - the string literals of the game's code that puts text on a label (a file
    that sets a Text's or TextMesh's text or adds one, and its header), but
    those that only reach the log: the arguments of Log calls and the {0}
    placeholders of composite formats;
  - the digits, for the numbers it formats, and '?', which stands for any
    character outside printable ASCII.
A label set from another file misses its ink: tests/platform/headless/glyphs_test.cpp
checks every text the game shows on a run through its screens against the list. Written only when it changes,
so an edit that adds no character rebakes nothing.
  scripts/font_glyphs.py ASSETS GAME_SRC OUT"""
import json
import os
import re
import sys

# A comment, a string or character literal, a preprocessor line, a name, or
# any other character: enough of C++ to know where a literal stands.
TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*'
    r'|[A-Za-z_][A-Za-z_0-9]*(?:::[A-Za-z_][A-Za-z_0-9]*)*|\S', re.S | re.M)
LOG_CALLS = ("Log::Error", "Log::Warning", "Log::Info", "Log::Write")
PLACEHOLDER = re.compile(r"\{\d+\}")
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}
TEXT_TYPES = ("Text", "TextMesh")
SETS_TEXT = re.compile(r"(?:\.|->)text\s*=[^=]|AddComponent<(?:sw::)?Text(?:Mesh)?>")


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def code_literals(src):
    """The string literals of a source file that can reach the screen."""
    calls = []  # the name before each open parenthesis
    last = None
    for m in TOKEN.finditer(src):
        tok = m.group(0)
        if tok.startswith(("//", "/*")) or tok.lstrip().startswith("#"):
            continue
        if tok == "(":
            calls.append(last)
        elif tok == ")" and calls:
            calls.pop()
        elif tok.startswith('"') and not any(c and c.endswith(LOG_CALLS) for c in calls):
            yield PLACEHOLDER.sub("", unescape(tok[1:-1]))
        last = tok


def asset_texts(value, out, sprite):
    if isinstance(value, dict):
        if value.get("type") in TEXT_TYPES and isinstance(value.get("text"), str):
            out.append(value["text"])
        if sprite and isinstance(value.get("name"), str):
            out.append(value["name"])
        for v in value.values():
            asset_texts(v, out, False)
    elif isinstance(value, list):
        for v in value:
            asset_texts(v, out, False)


def drawn_texts(assets, src):
    texts = ["0123456789?"]
    for root, _, files in os.walk(assets):
        for f in sorted(files):
            if not f.endswith(".json"):
                continue
            path = os.path.join(root, f)
            try:
                with open(path, encoding="utf-8") as fh:
                    doc = json.load(fh)
            except (OSError, ValueError) as e:
                sys.exit(f"scripts/font_glyphs.py: {path}: {e}")
            sprite = os.path.relpath(path, assets).split(os.sep)[0] == "Sprites"
            asset_texts(doc, texts, sprite)
    for root, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith(".cpp"):
                continue
            with open(os.path.join(root, f), encoding="utf-8") as fh:
                code = fh.read()
            if not SETS_TEXT.search(code):
                continue
            texts.extend(code_literals(code))
            header = os.path.join(root, f[:-4] + ".h")
            if os.path.exists(header):
                with open(header, encoding="utf-8") as fh:
                    texts.extend(code_literals(fh.read()))
    return texts


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: scripts/font_glyphs.py ASSETS GAME_SRC OUT")
    assets, src, out = sys.argv[1:]
    chars = set("".join(drawn_texts(assets, src)))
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
