#!/usr/bin/env python3
"""Waits until a game trace shows the expected records in order, or fails naming
the first one missing. Lines may carry a prefix ("trace " on the browser console).
  trace_check.py [--after N] FILE TIMEOUT_S EXPECT...   each EXPECT: type[,key=value...], e.g.
  event,name=ShowResult,isWin=true   move,dir=up,steps>0
  --after N   only the records after the file's first N lines (a mark taken by wc -l)
"""
import json
import re
import sys
import time


def parse(want):
    rtype, *conds = want.split(",")
    out = []
    for c in conds:
        m = re.fullmatch(r"(\w+)(=|>)(.*)", c)
        if not m:
            sys.exit(f"trace check: bad expectation {want!r}")
        out.append(m.groups())
    return rtype, out


def matches(rec, rtype, conds):
    if rec.get("type") != rtype:
        return False
    for key, op, want in conds:
        if key not in rec:
            return False
        have = rec[key]
        if op == ">":
            if not isinstance(have, (int, float)) or have <= float(want):
                return False
        elif json.dumps(have) != want and str(have) != want:
            return False
    return True


def records(path, after=0):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    out = []
    for line in lines[after:]:
        brace = line.find("{")
        if brace < 0:
            continue
        try:
            out.append(json.loads(line[brace:]))
        except json.JSONDecodeError:
            pass  # a line still being written
    return out


def first_missing(recs, expects):
    i = 0
    for n, (rtype, conds) in enumerate(expects):
        while i < len(recs) and not matches(recs[i], rtype, conds):
            i += 1
        if i == len(recs):
            return n
        i += 1
    return None


def main():
    if sys.argv[1:2] in (["--help"], ["-h"]):
        print(__doc__)
        return
    args = sys.argv[1:]
    after = 0
    if args[:1] == ["--after"]:
        if len(args) < 2 or not args[1].isdigit():
            sys.exit("trace check: --after needs a line count")
        after, args = int(args[1]), args[2:]
    if len(args) < 3:
        sys.exit(__doc__)
    path, timeout, wanted = args[0], float(args[1]), args[2:]
    expects = [parse(s) for s in wanted]
    deadline = time.monotonic() + timeout
    while True:
        recs = records(path, after)
        missing = first_missing(recs, expects)
        if missing is None:
            return 0
        if time.monotonic() > deadline:
            seen = [r for r in recs if r.get("type") != "sound"][-12:]
            print(f"trace check: {path}: no \"{wanted[missing]}\" after {', '.join(wanted[:missing]) or 'the start'} "
                  f"within {timeout:.0f} s; last records:", file=sys.stderr)
            for r in seen:
                print("  " + json.dumps(r), file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
