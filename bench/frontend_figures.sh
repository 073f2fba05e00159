#!/usr/bin/env bash
# Figures of the front ends, printed as a small table:
#   process launch to the first frame of the desktop window (Xvfb, median of 9 runs), beside
#   a bare window with the same hints (bench/bare_window.cpp) launched in turn with it, and
#   the game with 4x multisampling forced (--msaa 4), which it leaves to a GPU
#   the game and the bare window again under load (a busy loop on every core)
#   frame time under software rendering (Mesa llvmpipe, 540x960, every frame drawn, level 40: 140 tiles)
#   draw calls per frame on levels 40 and 74 (the most in any frame of the run)
#   peak memory of a desktop and of a headless run (maximum resident set, /usr/bin/time -v)
#   the web bundle (wasm + js + data): raw, gzip -9, and the Brotli files the server sends
# All runs play the real game with a throwaway preference store.
# Usage: bench/frontend_figures.sh [--no-web]   (builds the release game and the web build first)
# JOBS=N caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh bench/frontend_figures.sh "$@"
web=1
case "${1:-}" in
  --no-web) web=0 ;;
  "") ;;
  *) bad_argument "$1" ;;
esac
scripts/deps build desktop e2e >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target stackway bare_window >/dev/null
bin=build/release/app/stackway
bare=build/release/bench/bare_window
out=build/bench
mkdir -p "$out"
data=$(mktemp -d)
exec 3< <(Xvfb -displayfd 1 -screen 0 720x1280x24 -nolisten tcp 2>/dev/null)
xpid=$!
busy=()
trap 'kill $xpid "${busy[@]}" 2>/dev/null || true; rm -rf "$data"' EXIT
read -r -t 20 dnum <&3
export DISPLAY=":$dnum"

# From the launch of the process (its libraries load before main) to the line
# each prints once its first frame is swapped to the screen. They are launched in
# turn, so a busy machine weighs on each alike.
first_frame() {  # command...
  local t0
  t0=$(date +%s%N)
  "$@" 2>&1 | while IFS= read -r line; do
    case "$line" in *"first frame"*) echo $((($(date +%s%N) - t0) / 1000000)) ;; esac
  done
}
starts=() bares=() msaas=()
for _ in 1 2 3 4 5 6 7 8 9; do
  bares+=("$(first_frame "$bare")")
  starts+=("$(first_frame "$bin" --mute --assets assets --data "$data" --level 0 --frames 1)")
  msaas+=("$(first_frame "$bin" --mute --assets assets --data "$data" --level 0 --frames 1 --msaa 4)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 5p; }
start=$(median "${starts[@]}")
bare_start=$(median "${bares[@]}")
msaa_start=$(median "${msaas[@]}")
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
busy_starts=() busy_bares=()
for _ in 1 2 3 4 5 6 7 8 9; do
  busy_bares+=("$(first_frame "$bare")")
  busy_starts+=("$(first_frame "$bin" --mute --assets assets --data "$data" --level 0 --frames 1)")
done
kill "${busy[@]}"
busy=()
busy_start=$(median "${busy_starts[@]}")
busy_bare=$(median "${busy_bares[@]}")

# Screenshot mode draws every frame, whether or not the picture changed.
"$bin" --mute --assets assets --data "$data" --level 40 --screenshot "$out/frames.png" --frames 600 >"$out/frames.log" 2>&1
frame=$(sed -n 's/.* frames drawn, \([0-9.]*\) ms per frame/\1/p' "$out/frames.log")
gl=$(sed -n 's/.*(\(.*\))$/\1/p' "$out/frames.log" | head -1)
calls40=$(sed -n 's/.*draw calls per frame: .*, \([0-9]*\) at most/\1/p' "$out/frames.log")
"$bin" --mute --assets assets --data "$data" --level 74 --screenshot "$out/frames74.png" --frames 120 >"$out/frames74.log" 2>&1
calls74=$(sed -n 's/.*draw calls per frame: .*, \([0-9]*\) at most/\1/p' "$out/frames74.log")

/usr/bin/time -v "$bin" --mute --assets assets --data "$data" --level 40 --screenshot "$out/mem.png" --frames 600 2>"$out/time.log" >/dev/null || true
rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$out/time.log")
/usr/bin/time -v "$bin" --headless --assets assets --data "$data" --level 40 --frames 600 2>"$out/time-headless.log" >/dev/null || true
rssh=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$out/time-headless.log")

printf '%-44s %s\n' "launch to first frame (desktop, Xvfb)" "${start} ms (median of 9: ${starts[*]})"
printf '%-44s %s\n' "launch to first frame, bare window" "${bare_start} ms (median of 9: ${bares[*]})"
printf '%-44s %s\n' "game over bare window" "$(awk -v a="$start" -v b="$bare_start" 'BEGIN { printf "%.2fx", a / b }')"
printf '%-44s %s\n' "launch to first frame, --msaa 4" "${msaa_start} ms (median of 9: ${msaas[*]})"
printf '%-44s %s\n' "launch to first frame, every core busy" "${busy_start} ms (median of 9: ${busy_starts[*]})"
printf '%-44s %s\n' "  bare window, every core busy" "${busy_bare} ms (median of 9: ${busy_bares[*]})"
printf '%-44s %s\n' "  game over bare window, busy" "$(awk -v a="$busy_start" -v b="$busy_bare" 'BEGIN { printf "%.2fx", a / b }')"
printf '%-44s %s\n' "frame time, software rendering 540x960" "${frame} ms ($gl)"
printf '%-44s %s\n' "draw calls per frame, at most" "level 40: ${calls40}, level 74: ${calls74}"
printf '%-44s %s\n' "peak memory, desktop, level 40, 600 frames" "${rss} MiB"
printf '%-44s %s\n' "peak memory, headless, level 40, 600 frames" "${rssh} MiB"
if [ "$web" -eq 1 ]; then
  scripts/web --build-only >/dev/null 2>&1
  site=build/web/site
  raw=0; gz=0; br=0; parts=""
  for f in $(cd "$site" && ls stackway.*.wasm stackway.*.js stackway.*.data); do
    r=$(stat -c %s "$site/$f"); z=$(gzip -9 -c "$site/$f" | wc -c)
    b=$(stat -c %s "$site/$f.br" 2>/dev/null || echo 0)
    raw=$((raw + r)); gz=$((gz + z)); br=$((br + b)); parts="$parts $f $z;"
  done
  printf '%-44s %s\n' "web bundle (wasm + js + data), gzip -9" "$gz B (${parts# }), $raw B raw"
  printf '%-44s %s\n' "web bundle as served (Brotli files)" "$br B"
fi
