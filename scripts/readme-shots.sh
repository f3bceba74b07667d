#!/usr/bin/env bash
# Remakes the README pictures of a level in play, a failed level's summary and the level selector
# with medals, each drawn by the game itself under a virtual screen.
#   bash scripts/readme-shots.sh [BUILD_DIR [OUT_DIR]]    (defaults: build, docs)
# The other README pictures in play and of the menu come from scripts/readme-scenes.sh.
# A screenshot run plays every frame before the picture, so each one takes a minute or two.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/docs}"
bin="$build/app/tovrel"
[ -x "$bin" ] || { echo "readme-shots: no game binary at $bin (build first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "readme-shots: xvfb-run is missing (bash scripts/setup.sh)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shot() {  # shot DATA_DIR OUT_PNG ARGS...
    local data="$1" png="$2"
    shift 2
    xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --data-dir "$data" --windowed 1280x720 --screenshot "$png" "$@" \
        >"$work/last.log" 2>&1 || { cat "$work/last.log" >&2; echo "readme-shots: $png failed" >&2; exit 1; }
    echo "readme-shots: $png"
}

# Level1 mid-run, played by its stored solution, on a fresh data folder.
mkdir -p "$work/play"
shot "$work/play" "$out/level1.png" --scene Level1 --input "$root/content/solutions/Level1.json" --frames 540

# Level1 left alone rolls into red: the summary once the red flash has faded.
mkdir -p "$work/fail"
shot "$work/fail" "$out/summary-failed.png" --scene Level1 --frames 830

# The selector after the first levels were played by their stored solutions (each beats its par,
# so each earns its medal). The menu is opened once first, so it shows its normal buttons.
mkdir -p "$work/medals"
"$bin" --headless --data-dir "$work/medals" --scene GoodMenu --frames 5 >/dev/null 2>&1
for level in Level0 Level1 Level2 Level3 ZGLevel4 Level5; do
    "$bin" --headless --data-dir "$work/medals" --scene "$level" --input "$root/content/solutions/$level.json" \
        --frames 5000 >"$work/run.json" 2>/dev/null
    grep -q '"completed":true' "$work/run.json" || { echo "readme-shots: $level's solution did not complete" >&2; exit 1; }
done
cat >"$work/levels.json" <<'JSON'
{"version": 1, "screen": [1280, 720], "events": [
  {"frame": 20, "key": "down"}, {"frame": 26, "key": "tab"}, {"frame": 32, "key": "return"}]}
JSON
shot "$work/medals" "$out/menu-levels.png" --scene GoodMenu --input "$work/levels.json" --frames 90
