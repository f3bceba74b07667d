#!/usr/bin/env bash
# One screenshot of a level from each chapter at 40 % of its stored run, and the check that the
# five worlds look apart: every pair's hue-saturation histogram intersection (HUD strip left out)
# below 0.5. Needs a release build and Xvfb.
#   bash scripts/world-shots.sh [OUT_DIR]    (default build/world-shots)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/world-shots}"
game="$root/build/app/tovrel"
huesat="$root/build/tools/tovrel_huesat"
for bin in "$game" "$huesat"; do
  [ -x "$bin" ] || { echo "world-shots: $bin is missing; build first" >&2; exit 1; }
done
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A rolling and a zero-gravity level among them, one per chapter.
scenes=(Level2 ZGLevel10 Level13 ZGLevel21 Level25)
for scene in "${scenes[@]}"; do
  end="$(sed -n 's/.*"endFrame": *\([0-9]*\).*/\1/p' "$root/content/solutions/outcomes/$scene.json" | head -1)"
  frames=$(( ${end:?no stored run for $scene} * 2 / 5 ))
  mkdir -p "$work/$scene"
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --scene "$scene" --frames "$frames" --windowed 1280x720 \
    --input "$root/content/solutions/$scene.json" --data-dir "$work/$scene" --screenshot "$out/$scene.png" \
    >/dev/null 2>&1 || { echo "world-shots: $scene could not be shot" >&2; exit 1; } &
done
wait
files=()
for scene in "${scenes[@]}"; do files+=("$out/$scene.png"); done
"$huesat" --limit 0.5 "${files[@]}"
echo "world-shots: $out"
