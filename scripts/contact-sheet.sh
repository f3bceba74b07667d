#!/usr/bin/env bash
# Makes docs/campaign.png: a mid-run screenshot of every numbered level, replaying its stored solution,
# laid out six to a row. Needs a release build (cmake --preset release && cmake --build build) and Xvfb.
#   bash scripts/contact-sheet.sh [OUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/campaign.png}"
game="$root/build/app/tovrel"
sheet="$root/build/tools/tovrel_contactsheet"
for bin in "$game" "$sheet"; do
  [ -x "$bin" ] || { echo "contact-sheet: $bin is missing; build first" >&2; exit 1; }
done
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT

# Shot at a quarter of the usual window (the tiles are smaller still), three levels at a time.
shoot() {
  local n="$1" scene="$2" frames="$3"; shift 3
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --scene "$scene" --frames "$frames" "$@" --windowed 640x360 \
    --data-dir "$shots/data$n" --screenshot "$shots/$n.png" >/dev/null 2>&1 || echo "contact-sheet: $scene could not be shot" >&2
}
tiles=()
for n in $(seq 0 29); do
  scene=""
  for s in "Level$n" "ZGLevel$n"; do
    [ -f "$root/content/scenes/$s.json" ] && scene="$s"
  done
  if [ -z "$scene" ]; then
    echo "contact-sheet: no scene numbered $n; left out" >&2
    continue
  fi
  solution="$root/content/solutions/$scene.json"
  outcome="$root/content/solutions/outcomes/$scene.json"
  # A little past the middle of the stored run: the sphere is well into the level's idea by then.
  end="$(sed -n 's/.*"endFrame": *\([0-9]*\).*/\1/p' "$outcome" 2>/dev/null | head -1)"
  frames=$(( ${end:-1200} * 11 / 20 ))
  input=()
  [ -f "$solution" ] && input=(--input "$solution")
  shoot "$n" "$scene" "$frames" "${input[@]}" &
  while [ "$(jobs -rp | wc -l)" -ge 3 ]; do wait -n; done
  tiles+=("$shots/$n.png" "$n  $scene")
done
wait
for ((i = 0; i < ${#tiles[@]}; i += 2)); do
  [ -f "${tiles[i]}" ] || { echo "contact-sheet: ${tiles[i+1]} has no picture" >&2; exit 1; }
done
"$sheet" --out "$out" --columns 6 --tile-width 320 "${tiles[@]}"
echo "contact-sheet: wrote $out ($(( ${#tiles[@]} / 2 )) levels)"
