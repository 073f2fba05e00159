#!/usr/bin/env bash
# Web idle CPU: the share of one core that headless chromium spends on the web
# game while nothing moves (after the level's entrance), median of 3 runs of 10 s,
# with the player's sound setting on (after a tap, so the theme music plays) and off.
#   bench/web_idle_cpu.sh [--anchor] [--runs N] [SITE_DIR...]   (default: builds and measures build/web/site)
#   --anchor   also the floor: a blank page that plays one looping buffer after the tap
#              (bench/web_idle_anchor.html), blank with sound off
#   --runs N   runs for each median (default 3)
# The runs of every page and setting take turns, so a change in the machine's load
# falls on all of them alike; the load average is printed with the figures.
# JOBS=N caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh bench/web_idle_cpu.sh "$@"
anchor=0
rounds=3
sites=()
while [ $# -gt 0 ]; do
  case "$1" in
    --anchor) anchor=1 ;;
    --runs) need_value --runs "${2:-}" '^[1-9][0-9]*$' "a whole number > 0"; rounds=$2; shift ;;
    -*) bad_argument "$1" ;;
    *) [ -d "$1" ] || { echo "bench/web_idle_cpu.sh: no site folder \"$1\"" >&2; exit 2; }
       sites+=("$1") ;;
  esac
  shift
done
if [ ${#sites[@]} -eq 0 ]; then
  scripts/web --build-only >/dev/null
  sites=(build/web/site)
fi
(cd tests/e2e && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --silent; })
scratch=$(mktemp -d)
servers=()
trap 'kill "${servers[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
if [ "$anchor" -eq 1 ]; then
  mkdir "$scratch/anchor"
  cp bench/web_idle_anchor.html "$scratch/anchor/index.html"
  sites+=("$scratch/anchor")
fi
urls=()
for site in "${sites[@]}"; do
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
  servers+=($!)
  for _ in $(seq 50); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break; sleep 0.1; done
  urls+=("http://127.0.0.1:$port/")
done
load0=$(cut -d' ' -f1 /proc/loadavg)
for _ in $(seq "$rounds"); do
  for i in "${!sites[@]}"; do
    for sound in on off; do
      node bench/web_idle_cpu.mjs "${urls[$i]}" 10 "$sound" >>"$scratch/$i-$sound.json"
    done
  done
done
load1=$(cut -d' ' -f1 /proc/loadavg)
for i in "${!sites[@]}"; do
  name=${sites[$i]}
  [ "$name" = "$scratch/anchor" ] && name="the anchor page"
  for sound in on off; do
    python3 - "$scratch/$i-$sound.json" "$name" "$sound" "$load0-$load1" <<'EOF'
import json, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
runs.sort(key=lambda r: r["corePercent"])
m = runs[len(runs) // 2]
parts = ", ".join("%s %s" % kv for kv in sorted(m.get("byProcess", {}).items()))
print("web idle CPU, %s, sound %s: median %s%% of a core (%s), %s frames/s, audio %s (runs: %s; load %s)" % (
    sys.argv[2], sys.argv[3], m["corePercent"], parts, m.get("framesPerSecond"), m.get("audio", "none"),
    " ".join("%s/%s" % (r["corePercent"], r.get("framesPerSecond")) for r in runs), sys.argv[4]))
EOF
  done
done
