#!/usr/bin/env bash
# The hint search's figures (bench/hint_figures.cpp) in WebAssembly: built with
# em++ as the web game is (-O2), run in node, which runs the same engine as the
# browser's; the search runs in the game's frame slices, so time to an answer in
# the game is this plus the frames in between.
#   bench/hint_figures_web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps web >/dev/null
export NODE_PATH=/usr/share/nodejs
out=build/web-bench
mkdir -p "$out"
em++ -std=c++20 -O2 -I. -DSTACKWAY_ASSETS_DIR="\"$PWD/assets\"" \
  -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sSINGLE_FILE=1 \
  bench/hint_figures.cpp tools/level_file.cpp game/gameplay/rules/*.cpp engine/io/*.cpp engine/core/math.cpp \
  -o "$out/hint_figures.js"
node "$out/hint_figures.js" "$PWD/assets"
