#!/usr/bin/env bash
# The performance table: drawn frames, panels' first shows and spawns (CPU median,
# p99, heap allocations), headless speed on level 74, and the web bundle with its
# breakdown by wasm section, compile unit and asset kind.
#   bench/perf_table.sh [--base REV] [--no-web]
# --base REV: the same figures for REV too, side by side ("before"); REV is built
# in build/perf-base with this tree's benchmarks, so both columns measure alike.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base="" web=1
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="${2:?--base needs a revision}"; shift ;;
    --no-web) web=0 ;;
    *) echo "bench/perf_table.sh: unknown argument \"$1\" (--base REV, --no-web)" >&2; exit 2 ;;
  esac
  shift
done

build_tree() {  # source dir
  (cd "$1" && cmake --preset release >/dev/null && cmake --build --preset release --target stackway bench_frame >/dev/null)
}
trees=("$root")
names=("now")
if [ -n "$base" ]; then
  src=$root/build/perf-base/src
  rm -rf "$src" && mkdir -p "$src"
  git archive "$base" | tar -x -C "$src"
  rm -rf "$src/bench" && cp -r "$root/bench" "$src/bench"
  trees=("$src" "$root")
  names=("$base" "now")
fi
for t in "${trees[@]}"; do build_tree "$t"; done

# Frame rows: one JSON per tree.
for i in "${!trees[@]}"; do
  "${trees[$i]}/build/release/bench/bench_frame" --benchmark_min_time=0.5 --benchmark_format=json \
    >"$root/build/perf-frame-$i.json" 2>/dev/null
done

python3 - "${#trees[@]}" "${names[@]}" <<'PY'
import json, sys
n = int(sys.argv[1]); names = sys.argv[2:2 + n]
runs = [{b["name"]: b for b in json.load(open(f"build/perf-frame-{i}.json"))["benchmarks"]} for i in range(n)]
def cell(b, kind):
    if b is None or f"{kind}_median_us" not in b: return "-"
    if kind == "ahead":  # the one frame that builds is the figure
        if f"{kind}_max_us" not in b: return "-"
        return (f'largest {b[f"{kind}_max_us"]:.0f} us, {b[f"{kind}_allocs_max"]:.0f} allocs; '
                f'median {b[f"{kind}_median_us"]:.0f} us, {b[f"{kind}_allocs_median"]:.0f} allocs')
    return (f'{b[f"{kind}_median_us"]:.0f} us, p99 {b[f"{kind}_p99_us"]:.0f}, '
            f'{b[f"{kind}_allocs_median"]:.0f} allocs (max {b[f"{kind}_allocs_max"]:.0f})')
rows = []
for level in (0, 40, 74):
    rows.append((f"idle frame, level {level}", f"BM_IdleFrame/{level}", "idle"))
    rows.append((f"swipe frame, level {level}", f"BM_MoveFrames/{level}", "swipe"))
    rows.append((f"move frame, level {level}", f"BM_MoveFrames/{level}", "move"))
rows.append(("shop frame (level 40)", "BM_ShopFrame", "shop"))
for i, p in enumerate(["result", "shop", "gift", "rate", "gold", "adnotready"]):
    rows.append((f"first show: {p}", f"BM_FirstShow/{i}/iterations:25", "show"))
for level in (1, 41, 74):
    rows.append((f"spawn of level {level}", f"BM_Spawn/{level}/iterations:25", "spawn"))
for level in (1, 41, 73):
    rows.append((f"the second after spawning level {level}: {level + 1} built ahead", f"BM_AheadFrames/{level}/iterations:5", "ahead"))
for level in (40, 74):
    rows.append((f"first swipe of a game, level {level}", f"BM_FirstSwipe/{level}/iterations:10", "swipe"))
    rows.append((f"its move's frames, level {level}", f"BM_FirstSwipe/{level}/iterations:10", "move"))
print("| Drawn (draw data read every frame) | " + " | ".join(names) + " |")
print("|---|" + "---|" * n)
for label, bench, kind in rows:
    print(f"| {label} | " + " | ".join(cell(r.get(bench), kind) for r in runs) + " |")
PY

# Headless: 2,000 virtual seconds of level 74 per run, 7 runs interleaved; the
# process's start is measured alone and taken off.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
speed() {  # extra flags...
  local -a times starts
  for _ in 1 2 3 4 5 6 7; do
    for i in "${!trees[@]}"; do
      local bin="${trees[$i]}/build/release/app/stackway" t0 t1 t2
      t0=$(date +%s%N); "$bin" --headless --assets assets --data "$data" --level 74 --frames 1 "$@" >/dev/null 2>&1
      t1=$(date +%s%N); "$bin" --headless --assets assets --data "$data" --level 74 --frames 120000 "$@" >/dev/null 2>&1
      t2=$(date +%s%N)
      starts[$i]+="$(((t1 - t0) / 1000)) "; times[$i]+="$(((t2 - t1) / 1000)) "
    done
  done
  local out=""
  for i in "${!trees[@]}"; do
    local s r
    s=$(tr ' ' '\n' <<<"${starts[$i]}" | grep . | sort -n | sed -n 4p)
    r=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | sort -n | sed -n 4p)
    out+=" $(awk -v r="$r" -v s="$s" 'BEGIN { printf "%.0fx (%.0f ms, start %.0f ms)", 2000e6 / (r - s), r / 1000, s / 1000 }') |"
  done
  echo "$out"
}
echo
hdr="| Headless, level 74, median of 7 |"
for n in "${names[@]}"; do hdr+=" $n |"; done
echo "$hdr"
echo "|---|$(printf -- '---|%.0s' "${trees[@]}")"
echo "| ads on |$(speed)"
echo "| --ads off |$(speed --ads off)"

[ "$web" -eq 1 ] || exit 0
scripts/web --build-only >/dev/null 2>&1
site=build/web/web-built  # the built files under their plain names (the site names them by content)
echo
# What the page downloads for the game: the script, and the wasm and the data file
# LZMA-coded (scripts/lz_pack.py); as served, the script is its Brotli copy.
python3 - build/web/site <<'PY'
import gzip, json, os, sys
site = sys.argv[1]
names = json.load(open(os.path.join(site, "build.json")))["files"]
print("| Web bundle | raw | LZMA | gzip -9 of the download | as served |\n|---|---|---|---|---|")
totals = [0, 0]
for name in ("stackway.wasm", "stackway.js", "stackway.data"):
    path = os.path.join(site, names[name])
    down = open(path, "rb").read()
    raw = os.path.getsize(os.path.join("build/web/web-built", name))
    coded = name != "stackway.js"
    served = len(down) if coded else os.path.getsize(path + ".br") if os.path.isfile(path + ".br") else len(down)
    z = len(gzip.compress(down, 9))
    totals[0] += z; totals[1] += served
    print(f"| {name} | {raw} | {len(down) if coded else '-'} | {z} | {served} |")
print(f"| total | | | {totals[0]} | {totals[1]} |")
PY
echo
command -v node >/dev/null && node bench/web_decode.mjs build/web/site
python3 - "$site" <<'PY'
import gzip, os, re, sys, collections
site = sys.argv[1]
wasm = open(os.path.join(site, "stackway.wasm"), "rb").read()
def leb(b, i):
    v = s = 0
    while True:
        x = b[i]; i += 1; v |= (x & 0x7f) << s; s += 7
        if x < 0x80: return v, i
names = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory", 6: "global", 7: "export",
         8: "start", 9: "element", 10: "code", 11: "data", 12: "datacount"}
i, secs = 8, []
while i < len(wasm):
    sid = wasm[i]; size, j = leb(wasm, i + 1)
    secs.append((names.get(sid, str(sid)), wasm[j:j + size])); i = j + size
print("\n| wasm section | raw | gzip -9 |\n|---|---|---|")
for name, body in secs:
    print(f"| {name} | {len(body)} | {len(gzip.compress(body, 9))} |")
# By compile unit: the web build links with LTO, so its objects are bitcode; their
# sizes rank the units before the linker's inlining and dead-code removal.
# Only the objects the build still makes: a folder built before keeps those of
# units since removed or renamed.
live = set()
with open("build/web/build.ninja") as nf:
    for line in nf:
        if line.startswith("build ") and ".o:" in line:
            live.add(os.path.normpath(os.path.join("build/web", line[6:].split(".o:", 1)[0] + ".o")))
objs = collections.Counter()
for dp, _, fs in os.walk("build/web"):
    if "/CMakeFiles/" not in dp + "/" or "_deps" in dp:
        continue
    for f in fs:
        if f.endswith(".o") and os.path.normpath(os.path.join(dp, f)) in live:
            folder = os.path.relpath(dp.split("/CMakeFiles/")[0], "build/web")
            inner = dp.split(".dir", 1)[1].lstrip("/") if ".dir" in dp else ""
            objs[os.path.normpath(os.path.join(folder, inner, f[:-2]))] += os.path.getsize(os.path.join(dp, f))
if objs:
    print("\n| compile unit (bitcode object, top 20) | bytes |\n|---|---|")
    for unit, n in objs.most_common(20):
        print(f"| {unit} | {n} |")
# The data file by asset kind, from the archive's own file table.
import struct
data = open(os.path.join(site, "stackway.data"), "rb").read()
kinds = collections.defaultdict(bytearray)
if data[:4] == b"SWPK":
    def varint(at):
        v = s = 0
        while True:
            x = data[at]; at += 1; v |= (x & 0x7f) << s; s += 7
            if x < 0x80: return v, at
    count, at = varint(4)
    sizes = []
    for _ in range(count):
        n, at = varint(at); sizes.append(n)
    path, begin = "", len(data) - sum(sizes)
    for size in sizes:
        shared = data[at]
        n, at = varint(at + 1)
        path = path[:shared] + data[at:at + n].decode(); at += n
        ext = os.path.splitext(path)[1] or path
        kinds["levels" if "/Levels/" in path else ext] += data[begin:begin + size]
        begin += size
if kinds:
    print("\n| data by asset kind | raw | gzip -9 alone |\n|---|---|---|")
    for k, v in sorted(kinds.items(), key=lambda kv: -len(kv[1])):
        print(f"| {k} | {len(v)} | {len(gzip.compress(bytes(v), 9))} |")
PY
