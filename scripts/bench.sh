#!/usr/bin/env bash
# Builds and runs every benchmark, then prints one table of the frame-cost figures: per shipped
# level the steady frame beside the same world stepped by physics alone, allocations per steady
# frame and a whole run's real-time factor; the level-end frame; the ghost's recording read; the
# memory of a long run; and the start-up of a one-frame headless run.
#
#   bash scripts/bench.sh            everything (several minutes: the soaks play an hour each)
#   bash scripts/bench.sh --quick    the table's benchmarks only, the soaks left out
#
# Every benchmark's own output is kept in build/bench-results/. The machine may be shared: compare
# ratios of one run, not absolute times across runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
cmake --preset release >/dev/null
cmake --build build -j"${TOVREL_BENCH_JOBS:-5}" >/dev/null
out="$here/build/bench-results"
rm -rf "$out"
mkdir -p "$out"

run() {  # NAME [ARGS...]: runs build/bench/bench_NAME, its console output kept in $out/NAME.txt
  local name="$1"
  shift
  echo "running bench_$name ..." >&2
  local display=()
  # The windowed benchmark needs a screen: a virtual one when there is none.
  if [ "$name" = windowed_frames ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 1280x720x24")
  fi
  "${display[@]}" "build/bench/bench_$name" --benchmark_counters_tabular=false "$@" >"$out/$name.txt" \
    2>"$out/$name.err" || echo "bench_$name failed; see $out/$name.err" >&2
}

for b in build/bench/bench_*; do
  name="${b##*/bench_}"
  case "$name" in
    freeplay_soak | menu_soak) [ "$quick" = 1 ] && continue ;;
  esac
  run "$name"
done

# Start-up: the median (and the fastest) of 21 one-frame headless runs, in milliseconds, each
# whole process timed from outside; the data folder is made by one run before them, as a player's is.
# The shell's own clock is read, not `date`: two more processes per run added about 1.5 ms.
data="$(mktemp -d)"
build/app/tovrel --headless --frames 1 --data-dir "$data" >/dev/null 2>&1
times=()
for _ in $(seq 21); do
  start=${EPOCHREALTIME/[.,]/}
  build/app/tovrel --headless --frames 1 --data-dir "$data" >/dev/null 2>&1
  end=${EPOCHREALTIME/[.,]/}
  times+=($((end - start)))
done
rm -rf "$data"
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[10]}
best=${sorted[0]}
ms() { echo "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"; }

# The counter VALUE of benchmark NAME in FILE ("-" when absent).
# The benchmark library writes counters with SI suffixes (1.5k, 3.2m); they come back as plain numbers.
counter() {
  awk -v bench="$2" -v key="$3" '$1 == bench || index($1, bench "/") == 1 {
      for (i = 2; i <= NF; i++) if (index($i, key "=") == 1) {
        v = substr($i, length(key) + 2); s = substr(v, length(v)); m = 1
        if (s == "k") m = 1e3; else if (s == "M") m = 1e6; else if (s == "G") m = 1e9
        else if (s == "m") m = 1e-3; else if (s == "u") m = 1e-6; else if (s == "n") m = 1e-9
        if (m != 1) v = substr(v, 1, length(v) - 1)
        printf "%.4g\n", v * m; exit
      }
    }' "$out/$1.txt" | grep . || echo "-"
}

# bullet_us: Bullet's own stepSimulation inside those frames; bullet_ratio: frame / that, medians
# (the floor: everything of ours is above 1). world_ratio: frame / the physics world's whole steps
# (sync into Bullet, Bullet, write-back, contacts). isolated: frame / the level's first-second
# world stepped alone (nothing scripted moves).
printf '\n%-12s %9s %9s %9s %7s %10s %7s %9s %9s %10s %9s\n' level median_us p99_us bullet_us bullet_r physics_us world_r isolated allocs/fr allocs_max realtime
for level in $(awk '$1 ~ /^LevelFrames\// { split($1, p, "/"); print p[2] }' "$out/level_frames.txt"); do
  c() { counter level_frames "LevelFrames/$level" "$1"; }
  printf '%-12s %9s %9s %9s %7s %10s %7s %9s %9s %10s %9s\n' "$level" \
    "$(c median_us)" "$(c p99_us)" "$(c bullet_median_us)" "$(c bullet_ratio)" \
    "$(c physics_median_us)" "$(c physics_world_ratio)" "$(c isolated_ratio)" \
    "$(c allocs/frame)" "$(c allocs_max)" "$(counter level_frames "RealTime/$level" realtime_factor)"
done
echo
printf '%-56s %s\n' "level-end frame, Level5, median / p99 ms" \
  "$(counter level_end LevelEndFrame/Level5 median_ms) / $(counter level_end LevelEndFrame/Level5 p99_ms)"
for n in 200 3000; do
  printf '%-56s %s\n' "showSummary, new best of $n samples, median / p99 ms" \
    "$(counter level_end "ShowSummaryNewBest/$n" median_ms) / $(counter level_end "ShowSummaryNewBest/$n" p99_ms)"
  printf '%-56s %s\n' "  a raw SQLite commit of the same rows, median ms; ratio" \
    "$(counter level_end "ShowSummaryNewBest/$n" raw_commit_median_ms); $(counter level_end "ShowSummaryNewBest/$n" raw_commit_ratio)"
done
for n in 600 3000; do
  printf '%-56s %s\n' "recording read, $n samples" \
    "$(awk -v b="BM_ReadRecording/$n/real_time" '$1 == b { print $2 " " $3 }' "$out/store.txt")"
done
printf '%-56s %s\n' "long run, 400000 frames: RSS start / end MiB" \
  "$(counter long_run LongRunMemory/Level0 rss_start_MiB) / $(counter long_run LongRunMemory/Level0 rss_end_MiB)"
for level in $(awk '$1 ~ /^WindowedFrames\// { split($1, p, "/"); print p[2] }' "$out/windowed_frames.txt"); do
  c() { counter windowed_frames "WindowedFrames/$level" "$1"; }
  printf '%-56s %s\n' "windowed $level: main-thread CPU per frame, median us" \
    "$(c frame_cpu_median_us) (game $(c game_median_us), building $(c build_median_us), GL submission $(c submit_median_us), swap $(c swap_cpu_median_us))"
  printf '%-56s %s\n' "windowed $level: allocations per frame, draw calls at most" "$(c allocs_per_frame), $(c draw_calls_max)"
done
printf '%-56s %s\n' "headless start-up, --frames 1: median / fastest of 21" "$(ms "$median") / $(ms "$best") ms"

# Windowed start: from launch to the first frame on screen (the line each program writes after
# its first swap), the game's menu beside a bare SDL/GL window that shows one cleared frame,
# taking turns, 21 each, warm (one start of each first fills Mesa's and the game's caches).
first_frame_us() {  # COMMAND...: microseconds from launch to its "First frame shown" line
  local start=${EPOCHREALTIME/[.,]/} end=
  while IFS= read -r line; do
    [[ "$line" == *"First frame shown"* ]] && { end=${EPOCHREALTIME/[.,]/}; break; }
  done < <("$@" 2>&1)
  wait 2>/dev/null || true
  [ -n "$end" ] && echo $((end - start)) || echo 0
}
window_starts() {
  local data game=() floor=()
  data="$(mktemp -d)"
  local g=(build/app/tovrel --frames 1 --windowed 1280x720 --data-dir "$data" --verbose)
  local f=(build/bench/bench_floor_window)
  first_frame_us "${g[@]}" >/dev/null
  first_frame_us "${f[@]}" >/dev/null
  for _ in $(seq 21); do
    game+=("$(first_frame_us "${g[@]}")")
    floor+=("$(first_frame_us "${f[@]}")")
  done
  rm -rf "$data"
  local gs fs
  gs=($(printf '%s\n' "${game[@]}" | sort -n))
  fs=($(printf '%s\n' "${floor[@]}" | sort -n))
  echo "${gs[10]} ${fs[10]}"
}
starts=""
if [ -n "${DISPLAY:-}" ]; then
  starts="$(window_starts)"
elif command -v xvfb-run >/dev/null; then
  starts="$(xvfb-run -a -s "-screen 0 1280x720x24" bash -c "$(declare -f first_frame_us window_starts); window_starts")"
fi
if [ -n "$starts" ]; then
  read -r game_start floor_start <<<"$starts"
  printf '%-56s %s\n' "windowed warm start to first frame, median of 21" \
    "$(ms "$game_start") ms; a bare SDL/GL window $(ms "$floor_start") ms; ratio $(awk -v a="$game_start" -v b="$floor_start" 'BEGIN { printf "%.2f", b ? a / b : 0 }')"
fi
echo
echo "every benchmark's output: $out"
