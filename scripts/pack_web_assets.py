#!/usr/bin/env python3
"""Packs the web game's files into one archive, fetched by the page and read in
memory (the web build has no file system). The assets folder goes under /assets,
every JSON file written compactly (same values, same key order, no indentation,
whole numbers without ".0"): the browser downloads the archive, the layout is for
authors. Templates and scenes leave out each component field that equals the
component's own starting value (component_defaults.json beside this script, which
a test holds to the components). A level template
(Levels/LevelN.json) goes in as its outline instead, Levels/LevelN.swl (the
form game/gameplay/outline/level_outline.h reads and expands to the same
template), when the outline gives back the whole file; else as JSON. Every PNG
file is stored decoded, under its own name (png_pixels.py). Each NAME=FILE adds
FILE under the absolute path NAME.

    scripts/pack_web_assets.py SRC OUT [NAME=FILE ...]

The archive: "SWPK", varint count; per file a varint size; per file a byte of
how many leading bytes its path shares with the one before, a varint of the
rest's length and the rest; then the bytes, file after file in that order.
Varints are little-endian base 128. Files of a kind go together (JSON, levels,
images, the rest), which gives the compression more to repeat: the JSON files in
an order of likeness, the others by path, which leaves the index little to say.
"""
import json
import math
import os
import re
import sys
import zlib

import png_pixels

LEVEL_FILE = re.compile(r"^/assets/Levels/Level\d+\.json$")
DERIVED = ("obtances", "sizeBoard", "posBoard", "posRoad", "squareAdds", "player", "playerPos")
OBJECT_TREES = ("/assets/UI/", "/assets/Templates/", "/assets/Scenes/")
DEFAULTS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "component_defaults.json")


def same(a, b):
    """Whether two JSON values read as the same field value."""
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, str) and isinstance(b, str):
        return a == b or (a.startswith("#") and a.lower() == b.lower())  # colours: "#FFFFFF" is "#ffffff"
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b and math.copysign(1, a) == math.copysign(1, b)
    return False


def lean(node, defaults):
    """An object tree less each component field equal to the component's own starting
    value. A nested template's components patch the template's, whose values differ, so
    they keep every field."""
    if isinstance(node, list):
        return [lean(n, defaults) for n in node]
    if not isinstance(node, dict):
        return node
    out = {}
    for key, value in node.items():
        if key == "components" and isinstance(value, list) and "template" not in node:
            value = [lean_component(c, defaults) for c in value]
        elif key in ("children", "objects"):
            value = lean(value, defaults)
        out[key] = value
    return out


def lean_component(component, defaults):
    if not isinstance(component, dict) or not isinstance(component.get("type"), str):
        return component  # the loader's to refuse, as authored
    own = defaults.get(component["type"], {})
    return {f: v for f, v in component.items() if f == "type" or f not in own or not same(v, own[f])}


def whole_numbers(value):
    """Floats that are whole numbers as integers ("65.0" is "65"); -0.0 stays."""
    if isinstance(value, float) and value.is_integer() and abs(value) < 2**53 and math.copysign(1, value) > 0:
        return int(value)
    if isinstance(value, dict):
        return {k: whole_numbers(v) for k, v in value.items()}
    if isinstance(value, list):
        return [whole_numbers(v) for v in value]
    return value


def varint(n):
    out = bytearray()
    while True:
        out.append((n & 0x7F) | (0x80 if n > 0x7F else 0))
        n >>= 7
        if not n:
            return bytes(out)


def level_outline(doc):
    """(name, startStack, player, walls, pickups) as a level template holds them."""
    obstacles, pickups, player = doc["children"]
    walls = [tuple(o["components"][0]["posObtance"]) for o in obstacles["children"]]
    picks = [tuple(o["components"][0]["pos"]) + (o["components"][0]["stack"],) for o in pickups["children"]]
    return doc["name"], doc["components"][0]["startStack"], (player["position"][0], player["position"][2]), walls, picks


def outline_template(name, start, player, walls, picks):
    """The template an outline stands for, less the fields the game derives from it."""
    def marker(tmpl, kind, x, y, component):
        return {"template": tmpl, "name": f"{kind}_{x}_{y}", "position": [x, 0, y], "components": [component]}
    return {"name": name, "components": [{"type": "LevelData", "startStack": start}], "children": [
        {"name": "Obstacles", "children": [
            marker("Templates/Obstacle", "Wall", x, y, {"type": "Obtance", "posObtance": [x, y]}) for x, y in walls]},
        {"name": "Pickups", "children": [
            marker("Templates/SquareAdd", "Pick", x, y, {"type": "SquareAdd", "stack": s, "pos": [x, y]})
            for x, y, s in picks]},
        {"template": "Templates/Player", "name": "Player", "position": [player[0], 0, player[1]]}]}


def pack_level(doc):
    """The packed outline of a level template, or None when it would not give the file back.

    The derived fields are left to the game, which computes them as the level tool does;
    everything else must come back exactly, in the same member order."""
    try:
        outline = level_outline(doc)
        authored = json.loads(json.dumps(doc))
        level_data = authored["components"][0]
        if list(level_data) != ["type", *DERIVED, "startStack"]:
            return None
        for k in DERIVED:
            del level_data[k]
        if json.dumps(outline_template(*outline)) != json.dumps(authored):
            return None
    except (KeyError, IndexError, TypeError, ValueError, AttributeError):
        return None
    name, start, player, walls, picks = outline
    fits = lambda v, top: type(v) is int and 0 <= v <= top
    name_bytes = name.encode("utf-8") if isinstance(name, str) else None
    # What the form holds: bytes for cells and counts, varints for stacks; the bits
    # give the walls back column by column, once each.
    if (name_bytes is None or len(name_bytes) > 255 or len(picks) > 255
            or not all(fits(x, 254) and fits(y, 254) for x, y in [player] + walls + [p[:2] for p in picks])
            or not all(fits(s, 0x7FFFFFFF) for s in [start] + [p[2] for p in picks])
            or walls != sorted(set(walls))):
        return None
    w, h = max((x for x, _ in walls), default=-1) + 1, max((y for _, y in walls), default=-1) + 1
    bits = bytearray((w * h + 7) // 8)
    for x, y in walls:
        bits[(x * h + y) // 8] |= 1 << ((x * h + y) % 8)
    out = bytearray(b"SWL1") + bytes([len(name_bytes)]) + name_bytes + varint(start)
    out += bytes([player[0], player[1], w, h]) + bits + bytes([len(picks)])
    for x, y, s in picks:
        out += bytes([x, y]) + varint(s)
    return bytes(out)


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
    with open(DEFAULTS_FILE, encoding="utf-8") as f:
        defaults = json.load(f)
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
            packed = pack_level(value) if LEVEL_FILE.match(name) else None
            if packed is not None:
                name, data = name[: -len(".json")] + ".swl", packed
            else:
                if name.startswith(OBJECT_TREES):
                    value = lean(value, defaults)
                data = json.dumps(whole_numbers(value), separators=(",", ":"), ensure_ascii=False).encode("utf-8")
        elif path.endswith(".png"):
            try:
                data = png_pixels.packed(data)
            except ValueError as e:
                print(f"pack_web_assets: {path}: {e}", file=sys.stderr)
                return 1
        blobs.append((name.encode("utf-8"), data))
    blobs.sort(key=lambda b: (kind_order(b[0]), b[0]))
    blobs = similar_json_first(blobs)
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(archive(blobs))
    os.replace(tmp, out)
    return 0


def kind_order(name):
    ext = os.path.splitext(name)[1]
    return {b".json": 0, b".swl": 1, b".png": 2}.get(ext, 3)


def similar_json_first(blobs):
    """The JSON files each followed by the one that compresses best after it (the smallest
    first), then the rest as they are. Panels, sprites and sounds alike in shape end up
    within the compression's window of each other."""
    left = sorted((b for b in blobs if kind_order(b[0]) == 0), key=lambda b: (len(b[1]), b[0]))
    if not left:
        return blobs
    order = [left.pop(0)]
    while left:
        tail = order[-1][1][-4096:]
        base = len(zlib.compress(tail, 9))
        cost = lambda b: (len(zlib.compress(tail + b[1], 9)) - base) / max(1, len(zlib.compress(b[1], 9)))
        order.append(left.pop(min(range(len(left)), key=lambda i: cost(left[i]))))
    return order + [b for b in blobs if kind_order(b[0]) != 0]


def archive(blobs):
    """The archive of (path bytes, data) pairs, in their order."""
    out, prev = bytearray(b"SWPK") + varint(len(blobs)), b""
    for _, data in blobs:
        out += varint(len(data))
    for name, _ in blobs:
        shared = 0
        while shared < min(len(name), len(prev), 255) and name[shared] == prev[shared]:
            shared += 1
        out += bytes([shared]) + varint(len(name) - shared) + name[shared:]
        prev = name
    for _, data in blobs:
        out += data
    return bytes(out)


if __name__ == "__main__":
    sys.exit(main())
