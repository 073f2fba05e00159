#!/usr/bin/env bash
# Figures of the front ends, printed as a small table:
#   process launch to the first frame of the desktop window (Xvfb, median of 9 runs), beside
#   a bare window with the same hints (bench/bare_window.cpp) launched in turn with it:
#     later launches: the driver's shader cache and the game's kept programs (gl-programs.bin
#       in the data folder) both filled by an earlier run, as every start after the first
#     the first launch after install: both empty (a new MESA_SHADER_CACHE_DIR and data folder
#       each run, for the bare window too)
#     later launches with the game's programs compiled (its kept programs removed before each)
#     and the game with 4x multisampling forced (--msaa 4), which it leaves to a GPU
#   later and first launches again under load (a busy loop on every core)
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
data=$(mktemp -d) cold=$(mktemp -d)
exec 3< <(Xvfb -displayfd 1 -screen 0 720x1280x24 -nolisten tcp 2>/dev/null)
xpid=$!
busy=()
trap 'kill $xpid "${busy[@]}" 2>/dev/null || true; rm -rf "$data" "$cold"' EXIT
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
# Started as a player starts it: --level would write its level into the store (two
# fsyncs) before the first frame, which no player's start does.
game=("$bin" --mute --assets assets --frames 1)
# A first launch: nothing in either cache.
bare_cold() { rm -rf "$cold"/*; MESA_SHADER_CACHE_DIR="$cold/mesa" first_frame "$bare"; }
game_cold() { rm -rf "$cold"/*; MESA_SHADER_CACHE_DIR="$cold/mesa" first_frame "${game[@]}" --data "$cold/data"; }
"${game[@]}" --data "$data" >/dev/null 2>&1  # fills both caches for the later launches
median() { printf '%s\n' "$@" | sort -n | sed -n 5p; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
# Sets the medians starts, bares, cold_starts, cold_bares (and msaa and compiled when asked) from 9 rounds.
launches() {  # [all]
  local s=() b=() cs=() cb=() m=() c=()
  for _ in 1 2 3 4 5 6 7 8 9; do
    b+=("$(first_frame "$bare")")
    s+=("$(first_frame "${game[@]}" --data "$data")")
    cb+=("$(bare_cold)")
    cs+=("$(game_cold)")
    if [ "${1:-}" = all ]; then
      rm -f "$data/gl-programs.bin"
      c+=("$(first_frame "${game[@]}" --data "$data")")
      m+=("$(first_frame "${game[@]}" --data "$data" --msaa 4)")
    fi
  done
  starts="$(median "${s[@]}") ms (${s[*]})" bares="$(median "${b[@]}") ms (${b[*]})"
  cold_starts="$(median "${cs[@]}") ms (${cs[*]})" cold_bares="$(median "${cb[@]}") ms (${cb[*]})"
  later_ratio=$(ratio "$(median "${s[@]}")" "$(median "${b[@]}")")
  cold_ratio=$(ratio "$(median "${cs[@]}")" "$(median "${cb[@]}")")
  if [ "${1:-}" = all ]; then
    compiled="$(median "${c[@]}") ms (${c[*]})" msaa="$(median "${m[@]}") ms (${m[*]})"
  fi
}
launches all
q_starts=$starts q_bares=$bares q_later=$later_ratio q_cold_starts=$cold_starts q_cold_bares=$cold_bares q_cold=$cold_ratio
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
launches
kill "${busy[@]}"
busy=()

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

printf '%-44s %s\n' "launch to first frame (desktop, Xvfb)" "later launches, median of 9"
printf '%-44s %s\n' "  game" "$q_starts"
printf '%-44s %s\n' "  bare window" "$q_bares"
printf '%-44s %s\n' "  game over bare window" "$q_later"
printf '%-44s %s\n' "  game, its programs compiled" "$compiled"
printf '%-44s %s\n' "  game, --msaa 4" "$msaa"
printf '%-44s %s\n' "launch to first frame, first after install" "both shader caches empty, median of 9"
printf '%-44s %s\n' "  game" "$q_cold_starts"
printf '%-44s %s\n' "  bare window" "$q_cold_bares"
printf '%-44s %s\n' "  game over bare window" "$q_cold"
printf '%-44s %s\n' "launch to first frame, every core busy" "later launches, median of 9"
printf '%-44s %s\n' "  game" "$starts"
printf '%-44s %s\n' "  bare window" "$bares"
printf '%-44s %s\n' "  game over bare window" "$later_ratio"
printf '%-44s %s\n' "first after install, every core busy" "median of 9"
printf '%-44s %s\n' "  game" "$cold_starts"
printf '%-44s %s\n' "  bare window" "$cold_bares"
printf '%-44s %s\n' "  game over bare window" "$cold_ratio"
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
    b=$(stat -c %s "$site/$f.br" 2>/dev/null || stat -c %s "$site/$f")  # the LZMA-coded files go as they are
    raw=$((raw + r)); gz=$((gz + z)); br=$((br + b)); parts="$parts $f $z;"
  done
  printf '%-44s %s\n' "web bundle (wasm + js + data), gzip -9" "$gz B (${parts# }), $raw B raw"
  printf '%-44s %s\n' "web bundle as served (Brotli files)" "$br B"
fi
