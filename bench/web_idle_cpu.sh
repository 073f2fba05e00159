#!/usr/bin/env bash
# Web idle CPU: the share of one core that headless chromium spends on the web
# game while nothing moves (after the level's entrance), median of 3 runs of 10 s,
# with the player's sound setting on (after a tap, so the theme music plays) and off.
#   bench/web_idle_cpu.sh [SITE_DIR...]   (default: builds and measures build/web/site)
# JOBS=N caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh bench/web_idle_cpu.sh "$@"
for site in "$@"; do
  case "$site" in -*) bad_argument "$site" ;; esac
  [ -d "$site" ] || { echo "bench/web_idle_cpu.sh: no site folder \"$site\"" >&2; exit 2; }
done
sites=("$@")
if [ ${#sites[@]} -eq 0 ]; then
  scripts/web --build-only >/dev/null
  sites=(build/web/site)
fi
(cd tests/e2e && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --silent; })
for site in "${sites[@]}"; do
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 50); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break; sleep 0.1; done
  for sound in on off; do
    runs=()
    for _ in 1 2 3; do
      runs+=("$(node bench/web_idle_cpu.mjs "http://127.0.0.1:$port/" 10 "$sound" |
        python3 -c 'import json,sys; r=json.load(sys.stdin); print("%s/%s/%s/%s" % (r["corePercent"], r.get("framesPerSecond"), r.get("audio", "none"), ",".join("%s %s" % kv for kv in sorted(r.get("byProcess", {}).items()))))')")
    done
    median=$(printf '%s\n' "${runs[@]}" | sort -t/ -g -k1 | sed -n 2p)
    IFS=/ read -r cpu fps audio parts <<<"$median"
    echo "web idle CPU, $site, sound $sound: median $cpu% of a core ($parts), $fps frames/s, audio $audio (runs: $(printf '%s\n' "${runs[@]}" | cut -d/ -f1,2 | tr '\n' ' ' | sed 's/ $//'))"
  done
  kill "$server" 2>/dev/null || true
done
