#!/bin/sh
# Regenerates assets/Levels/Level0..74 from tools/level_recipe.txt, then validates
# and checks them. Usage: tools/make_levels.sh [path/to/stackway-levels] [jobs]
set -eu
case "${1:-}" in --help|-h) sed -n '2,3s/^# //p' "$0"; exit 0 ;; esac
here=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$here/build/release/app/stackway-levels}
jobs=${2:-4}
grep -v '^#' "$here/tools/level_recipe.txt" | while read -r n seed w h seg gap slack tries target; do
  echo "$tool generate --out $here/assets/Levels/Level$n.json --seed $seed --width $w --height $h" \
       "--segments $seg --gap $gap --slack $slack --tries $tries --target $target"
done | xargs -P "$jobs" -I CMD sh -c CMD
"$tool" validate "$here"/assets/Levels/Level*.json >/dev/null
"$tool" check "$here/assets/Levels"
