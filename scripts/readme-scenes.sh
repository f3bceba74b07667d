#!/usr/bin/env bash
# Remakes the README pictures of the demo, the tutorial and a hint, three campaign levels, the
# moving decoration and the free camera, Swarm and River, and the menu's free play, settings and
# 800 x 600 screens, each drawn by the game itself under a virtual screen in its world.
#   bash scripts/readme-scenes.sh [BUILD_DIR [OUT_DIR [NAME...]]]   (defaults: build, docs, all)
# Four shots run at a time; each plays every frame before its picture.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/docs}"
shift $(( $# < 2 ? $# : 2 ))
only=" $* "
bin="$build/app/tovrel"
sol="$root/content/solutions"
[ -x "$bin" ] || { echo "readme-scenes: no game binary at $bin (build first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "readme-scenes: xvfb-run is missing (bash scripts/setup.sh)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

wanted() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }

shot() {  # shot NAME SIZE ARGS...: docs/NAME.png on a data folder of its own (made if missing)
    local name="$1" size="$2"
    shift 2
    wanted "$name" || return 0
    mkdir -p "$work/$name"
    xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --data-dir "$work/$name" --windowed "$size" \
        --screenshot "$out/$name.png" "$@" >"$work/$name.log" 2>&1 \
        || { cat "$work/$name.log" >&2; echo "readme-scenes: $name failed" >&2; touch "$work/failed"; return 1; }
    echo "readme-scenes: $out/$name.png"
}

timeline() {  # timeline FILE W H EVENT...: an input timeline of the given events
    local file="$1" w="$2" h="$3"
    shift 3
    local IFS=,
    printf '{"version": 1, "screen": [%s, %s], "events": [%s]}\n' "$w" "$h" "$*" >"$file"
}

menu_ready() {  # menu_ready NAME: the menu opened once, so it shows its normal buttons
    mkdir -p "$work/$1"
    "$bin" --headless --data-dir "$work/$1" --scene GoodMenu --frames 5 >/dev/null 2>&1
}

jobs_max() { while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n || true; done; }

# In play, each by its stored run.
jobs_max; shot demo 1280x720 --scene Demo --frames 300 &
jobs_max; shot level8 1280x720 --scene Level8 --input "$sol/Level8.json" --frames 300 &
jobs_max; shot level12 1280x720 --scene Level12 --input "$sol/Level12.json" --frames 300 &
jobs_max; shot zglevel21 1280x720 --scene ZGLevel21 --input "$sol/ZGLevel21.json" --frames 300 &
jobs_max; shot deformers 1280x720 --scene Level2 --input "$sol/Level2.json" --frames 400 &
jobs_max; shot zgswarm 1280x720 --scene ZGSwarm --seed 1 --frames 380 &

# River at seed 6, its first four changes tapped at their planned moments: "Perfect!" at the
# shrink marker of 8.2 s, the next grow marker ahead.
timeline "$work/river.json" 1280 720 '{"frame": 106, "key": "up"}' '{"frame": 169, "key": "down"}' \
    '{"frame": 257, "key": "down"}' '{"frame": 493, "key": "down"}'
jobs_max; shot zgriver 1280x720 --scene ZGRiver --seed 6 --input "$work/river.json" --frames 497 &

# The tutorial left alone: the sphere waits at the low ceiling under the shrink prompt.
jobs_max; shot tutorial 1280x720 --scene Level0 --frames 760 &

# Level12 after three failed attempts offers its hint; a tap on SHOW HINT (a timeline's taps
# count y from the bottom) pauses the game with it.
if wanted hint; then
    mkdir -p "$work/hint"
    for _ in 1 2 3; do "$bin" --headless --data-dir "$work/hint" --scene Level12 --frames 600 >/dev/null 2>&1; done
    timeline "$work/hint.json" 1280 720 '{"frame": 80, "tap": [640, 72]}'
    jobs_max; shot hint 1280x720 --scene Level12 --input "$work/hint.json" --frames 200 &
fi

# The free camera held back and to the right for a moment.
timeline "$work/fly.json" 1280 720 '{"frame": 20, "keyDown": "s"}' '{"frame": 90, "keyUp": "s"}' \
    '{"frame": 90, "keyDown": "d"}' '{"frame": 130, "keyUp": "d"}'
jobs_max; shot flycamera 1280x720 --scene Level12 --fly-camera --input "$work/fly.json" --frames 140 &

# The menu's pages, reached by keys as a player would.
timeline "$work/freeplay.json" 1280 720 '{"frame": 20, "key": "down"}' '{"frame": 26, "key": "tab"}' \
    '{"frame": 32, "key": "tab"}' '{"frame": 38, "key": "return"}'
timeline "$work/settings.json" 1280 720 '{"frame": 20, "key": "down"}' '{"frame": 26, "key": "tab"}' \
    '{"frame": 32, "key": "tab"}' '{"frame": 38, "key": "tab"}' '{"frame": 44, "key": "return"}'
timeline "$work/levels.json" 800 600 '{"frame": 20, "key": "down"}' '{"frame": 26, "key": "tab"}' \
    '{"frame": 32, "key": "return"}'
for name in menu-freeplay menu-settings menu-normal-800x600 menu-levels-800x600; do wanted "$name" && menu_ready "$name"; done
jobs_max; shot menu-freeplay 1280x720 --scene GoodMenu --input "$work/freeplay.json" --frames 90 &
jobs_max; shot menu-settings 1280x720 --scene GoodMenu --input "$work/settings.json" --frames 100 &
jobs_max; shot menu-normal-800x600 800x600 --scene GoodMenu --frames 120 &
jobs_max; shot menu-levels-800x600 800x600 --scene GoodMenu --input "$work/levels.json" --frames 90 &

fail=0
for j in $(jobs -p); do wait "$j" || fail=1; done
[ ! -e "$work/failed" ] || fail=1
exit "$fail"
